#include <csignal>
#include <cstdio>
#include <utility>

#include "ToolCommands.h"
#include "ToolSupport.h"
#include "audio/FrameTicks.h"
#include "audio/SoundRecorder.h"
#include "audio/TimeFormat.h"
#include "audio/WaveFile.h"
#include "platform/Dispatcher.h"
#include "platform/audio/AudioDevice.h"
#include "store/ProfileValues.h"

namespace tool {

namespace {

constexpr int64_t kHangTicks = 30000;        // 3 s of quiet before the recorder waits again
constexpr int64_t kOneHourTicks = 36000000;  // the recorder's own limit

volatile std::sig_atomic_t g_interrupted = 0;

class RecordingReport final : public audio::RecorderListener {
  public:
    bool stopped = false;
    void VoiceStarted(uint32_t) override { std::fprintf(stderr, "recording\n"); }
    void WaitingForVoice(uint32_t) override { std::fprintf(stderr, "waiting for voice\n"); }
    void Stopped(uint32_t) override { stopped = true; }
    void Position(uint32_t, int64_t) override {}
    void Levels(uint32_t, const audio::LevelRecord&) override {}
};

int Usage() {
    std::fprintf(stderr,
                 "usage: orvane-tool record OUT.wav [--device N] [--rate R] [--threshold dB]"
                 " [--seconds S]\n"
                 "--threshold: voice activation level (default -15); --dB records everything.\n"
                 "--seconds: stop after this much recorded sound (default 3600). Ctrl+C stops.\n");
    return kUsage;
}

}  // namespace

// Records from a sound card into a 16-bit mono WAV file with voice activation, exactly as the
// program records dictations.
int RecordCommand(Args args) {
    std::string out;
    int device = 0;
    int64_t rate = 8000, seconds = 3600;
    int threshold = -15;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--device" || word == "--rate" || word == "--threshold" ||
            word == "--seconds") {
            if (i + 1 >= args.size()) return Usage();
            const std::string& value = args[++i];
            if (word == "--threshold") {
                threshold = store::ParseLevel(value);  // the settings' form: "-15dB", "--dB"
                continue;
            }
            const auto number = ParseNumber<int64_t>(value);
            if (!number) return Usage();
            if (word == "--device") device = static_cast<int>(*number);
            if (word == "--rate") rate = *number;
            if (word == "--seconds") seconds = *number;
        } else if (out.empty()) {
            out = word;
        } else {
            return Usage();
        }
    }
    if (out.empty() || rate < 1 || rate > 192000 || seconds < 1) return Usage();

    platform::Dispatcher& dispatcher = platform::MainDispatcher();
    audio::SoundRecorder recorder(platform::audio::CurrentAudioBackend(), dispatcher);
    RecordingReport report;
    recorder.SetDevice(device);
    recorder.SetListener(&report, 0);
    const int64_t limit = std::min<int64_t>(seconds * 10000, kOneHourTicks);
    // OUT is a new recording: whatever file had that name goes, even if no word comes.
    audio::AudioSinkPtr sink = audio::CreateWaveSink(out, static_cast<uint32_t>(rate), 0, 16, 1);
    if (sink) sink->Truncate(0);
    if (!recorder.Start(std::move(sink), kHangTicks, threshold, limit)) {
        std::fprintf(stderr, "orvane-tool: unable to start record device %d\n", device);
        return kFailed;
    }
    std::signal(SIGINT, [](int) { g_interrupted = 1; });
    while (!report.stopped) {
        dispatcher.WaitForMessages(100);
        dispatcher.Pump();
        if (g_interrupted) recorder.Stop();
    }
    std::signal(SIGINT, SIG_DFL);
    // The length after the recorder's final trim, from the file itself.
    const audio::AudioSourcePtr recorded = audio::OpenWaveSource(out);
    const int64_t ticks =
        recorded ? audio::FramesToTicks(recorded->GetLength(), recorded->SampleRate()) : 0;
    std::printf("%s\n", audio::FormatTicksShort(ticks).c_str());
    if (recorder.StoppedByWriteFailure()) {
        std::fprintf(stderr, "orvane-tool: cannot write %s (is the disk full?)\n", out.c_str());
        return kFailed;
    }
    if (recorder.StoppedByDeviceFailure()) {
        std::fprintf(stderr, "orvane-tool: record device %d stopped delivering sound\n", device);
        return kFailed;
    }
    if (!recorded) {
        std::fprintf(stderr, "orvane-tool: cannot read back %s\n", out.c_str());
        return kFailed;
    }
    return kOk;
}

}  // namespace tool
