#include <csignal>
#include <cstdio>
#include <memory>

#include "ToolCommands.h"
#include "ToolSupport.h"
#include "audio/SoundPlayer.h"
#include "audio/SpeedChanger.h"
#include "audio/WaveFile.h"
#include "platform/Dispatcher.h"
#include "platform/audio/AudioDevice.h"

namespace tool {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

class PlaybackReport final : public audio::PlayerListener {
  public:
    bool stopped = false;
    void Playing(uint32_t) override {}
    void Stopped(uint32_t) override { stopped = true; }
    void Position(uint32_t, int64_t) override {}
    void Levels(uint32_t, const audio::LevelRecord&) override {}
};

int Usage() {
    std::fprintf(stderr, "usage: orvane-tool play FILE [--device N] [--speed slow|normal|fast]\n");
    return kUsage;
}

}  // namespace

// Plays a WAV file through a sound card at one of the program's three speeds.
int PlayCommand(Args args) {
    std::string file;
    int device = 0;
    int speed = 1;  // 0 slow, 1 normal, 2 fast, as the "playspeed" setting
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if ((word == "--device" || word == "--speed") && i + 1 < args.size()) {
            const std::string& value = args[++i];
            if (word == "--speed") {
                if (value == "slow")
                    speed = 0;
                else if (value == "normal")
                    speed = 1;
                else if (value == "fast")
                    speed = 2;
                else
                    return Usage();
            } else {
                const auto number = ParseNumber<int>(value);
                if (!number) return Usage();
                device = *number;
            }
        } else if (file.empty()) {
            file = word;
        } else {
            return Usage();
        }
    }
    if (file.empty()) return Usage();

    audio::AudioSourcePtr source = audio::OpenWaveSource(file);
    if (!source) {
        std::fprintf(stderr, "orvane-tool: cannot read %s\n", file.c_str());
        return kFailed;
    }
    if (speed != 1) {
        const double factor = (speed + 1) * 0.5;
        source = std::make_shared<audio::SpeedChanger>(source, 0, 1.0, factor);
    }
    platform::Dispatcher& dispatcher = platform::MainDispatcher();
    audio::SoundPlayer player(platform::audio::CurrentAudioBackend(), dispatcher);
    PlaybackReport report;
    player.SetDevice(device);
    player.SetListener(&report, 0);
    if (!player.Start(source)) {
        std::fprintf(stderr, "orvane-tool: unable to start playback on device %d\n", device);
        return kFailed;
    }
    std::signal(SIGINT, [](int) { g_interrupted = 1; });
    while (!report.stopped) {
        dispatcher.WaitForMessages(100);
        dispatcher.Pump();
        if (g_interrupted) player.Close();
    }
    std::signal(SIGINT, SIG_DFL);
    return kOk;
}

}  // namespace tool
