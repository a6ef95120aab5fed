#include <CLI/App.hpp>
#include <CLI/Validators.hpp>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>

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

struct PlayArgs {
    std::string file;
    int device = 0;
    std::string speed = "normal";
};

// Plays a WAV or MP3 file through a sound card at one of the program's three speeds.
int Play(const PlayArgs& args) {
    const std::string& file = args.file;
    const int device = args.device;
    // 0 slow, 1 normal, 2 fast, as the "playspeed" setting
    const int speed = args.speed == "slow" ? 0 : args.speed == "fast" ? 2 : 1;
    audio::AudioSourcePtr source = OpenReadableAudio(file);
    if (!source) return kFailed;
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

}  // namespace

CommandRun AddPlayCommand(CLI::App& command) {
    auto args = std::make_shared<PlayArgs>();
    command.add_option("FILE", args->file, "the WAV or MP3 file (named .mp3) to play")->required();
    command.add_option("--device", args->device, "playback device number (see devices)")
        ->capture_default_str();
    command.add_option("--speed", args->speed, "the program's three play speeds")
        ->capture_default_str()
        ->check(CLI::IsMember({"slow", "normal", "fast"}));
    return [args] { return Play(*args); };
}

}  // namespace tool
