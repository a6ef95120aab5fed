#include <CLI/App.hpp>
#include <CLI/Validators.hpp>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "OutputFile.h"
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

struct RecordArgs {
    std::string out;
    int device = 0;
    uint32_t rate = 8000;
    std::string threshold = "-15dB";
    int64_t seconds = 3600;
};

// A level in the settings' form: "-15dB", "-15" or "--dB" (everything is recorded).
const CLI::Validator kLevel(
    [](std::string& text) -> std::string {
        if (text == "--dB") return {};
        std::string_view number = text;
        if (number.ends_with("dB")) number.remove_suffix(2);
        const auto level = ParseNumber<int>(number);
        if (!level || *level < -127 || *level > 127)
            return "'" + text + "' is not a level (-127 … 127 dB, or --dB)";
        return {};
    },
    "LEVEL");

// Records from a sound card into a 16-bit mono WAV file with voice activation, exactly as the
// program records dictations. OUT is a new recording: it replaces a file of that name once the
// recording has stopped, and a recording that cannot start leaves everything as it was.
int Record(const RecordArgs& args) {
    const std::string& out = args.out;
    OutputFile output(out);
    if (!output.IsOpen()) {
        std::fprintf(stderr, "orvane-tool: cannot write %s\n", out.c_str());
        return kFailed;
    }
    platform::Dispatcher& dispatcher = platform::MainDispatcher();
    audio::SoundRecorder recorder(platform::audio::CurrentAudioBackend(), dispatcher);
    RecordingReport report;
    recorder.SetDevice(args.device);
    recorder.SetListener(&report, 0);
    const int64_t limit = std::min<int64_t>(args.seconds, kOneHourTicks / 10000) * 10000;
    audio::AudioSinkPtr sink = audio::CreateWaveSink(output.TempPath(), args.rate, 0, 16, 1);
    if (!recorder.Start(std::move(sink), kHangTicks, store::ParseLevel(args.threshold), limit)) {
        std::fprintf(stderr, "orvane-tool: unable to start record device %d\n", args.device);
        return kFailed;
    }
    // Ctrl+C and a polite kill end the recording as Stop does, keeping what was recorded.
    std::signal(SIGINT, [](int) { g_interrupted = 1; });
    std::signal(SIGTERM, [](int) { g_interrupted = 1; });
    while (!report.stopped) {
        dispatcher.WaitForMessages(100);
        dispatcher.Pump();
        if (g_interrupted) recorder.Stop();
    }
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    // The length after the recorder's final trim, from the file itself.
    const audio::AudioSourcePtr recorded = audio::OpenWaveSource(output.TempPath());
    const int64_t frames = recorded ? recorded->GetLength() : 0;
    const int64_t ticks = recorded ? audio::FramesToTicks(frames, recorded->SampleRate()) : 0;
    // A recording that a full disk or a failing device cut short keeps what it holds.
    if (!recorded ||
        (frames == 0 && (recorder.StoppedByWriteFailure() || recorder.StoppedByDeviceFailure()))) {
        std::fprintf(stderr, "orvane-tool: nothing recorded into %s\n", out.c_str());
    } else if (!output.Commit()) {
        std::fprintf(stderr, "orvane-tool: cannot write %s\n", out.c_str());
        return kFailed;
    } else {
        std::printf("%s\n", audio::FormatTicksShort(ticks).c_str());
    }
    if (recorder.StoppedByWriteFailure()) {
        std::fprintf(stderr, "orvane-tool: cannot write %s (is the disk full?)\n", out.c_str());
        return kFailed;
    }
    if (recorder.StoppedByDeviceFailure()) {
        std::fprintf(stderr, "orvane-tool: record device %d stopped delivering sound\n",
                     args.device);
        return kFailed;
    }
    return recorded ? kOk : kFailed;
}

}  // namespace

CommandRun AddRecordCommand(CLI::App& command) {
    auto args = std::make_shared<RecordArgs>();
    command.add_option("OUT", args->out, "the WAV file to record into (16-bit mono)")->required();
    command.add_option("--device", args->device, "capture device number (see devices)")
        ->capture_default_str();
    command.add_option("--rate", args->rate, "sample rate")
        ->capture_default_str()
        ->check(CLI::Range(1, 192000));
    command
        .add_option("--threshold", args->threshold,
                    "voice activation level; --dB (or --threshold=--dB) records everything")
        ->capture_default_str()
        ->check(kLevel);
    command
        .add_option("--seconds", args->seconds,
                    "stop after this much recorded sound (at most an hour)")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    command.footer("Ctrl+C stops the recording and keeps it.");
    return [args] { return Record(*args); };
}

}  // namespace tool
