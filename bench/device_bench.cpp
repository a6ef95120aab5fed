// Real-time cost of the sound devices' per-block work, at a dictation's 8000 Hz mono and
// CD-rate stereo: the recorder's block handler and the player filling one buffer. Each is
// reported as time per 100 ms block and as "core%", the share of one core that work takes
// to keep up in real time (time per block ÷ block duration, in percent; the console prints
// small values with SI prefixes, so "4.8m" is 0.0048 %). The goal is below 0.1 %.
//
// Both run the real classes on the virtual backend, whose clock the benchmark moves by one
// block per iteration, so every iteration handles exactly one block (checked). The files are
// written and read in a temporary folder and stay in the page cache: this measures the work
// and the system calls, not the disk.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "../tests/audio/ClockPlaybackWait.h"
#include "audio/PowerLevel.h"
#include "audio/SoundPlayer.h"
#include "audio/SoundRecorder.h"
#include "audio/WaveFile.h"
#include "control/ControlPort.h"
#include "control/SwitchPolling.h"
#include "platform/Dispatcher.h"
#include "platform/audio/virtual/VirtualAudioBackend.h"
#include "platform/control/linux/ButtonStreams.h"

namespace {

using audio::SoundPlayer;
using audio::SoundRecorder;
using platform::audio::VirtualAudioBackend;
using WallClock = std::chrono::steady_clock;

constexpr int64_t kBlockMs = 100;
constexpr int kThresholdDb = -15;  // the voice threshold a new installation starts with
constexpr int kFileSeconds = 60;   // recordings start over, playback goes back, after this
// The player keeps only a few buffers queued within 16 buffers of the end of its source;
// going back to the start before then keeps every iteration on the steady path.
constexpr int kEndMarginBuffers = 20;

class Folder {
  public:
    Folder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvane-device-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data())) m_path = pattern;
    }
    ~Folder() {
        if (!m_path.empty()) std::filesystem::remove_all(m_path);
    }
    bool IsValid() const { return !m_path.empty(); }
    std::string File(const char* name) const { return m_path + "/" + name; }

  private:
    std::string m_path;
};

double Seconds(WallClock::time_point from, WallClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// CPU time of every thread of the process, so the player's worker counts as well.
double ProcessCpuSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// 16-bit interleaved frames of a ramp whose peak is 8192, 0 dB on the recorder's scale: loud
// enough that every block counts as voice.
std::vector<int16_t> LoudInput(int64_t frames, int channels) {
    std::vector<int16_t> samples(static_cast<size_t>(frames * channels));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(static_cast<int>(i * 29 % 16385) - 8192);
    return samples;
}

// Writes `seconds` of LoudInput as a 16-bit WAV file; false when the file cannot be written.
bool WriteLoudFile(const std::string& path, uint32_t rate, int channels, int seconds) {
    const audio::AudioSinkPtr sink = audio::CreateWaveSink(path, rate, 0, 16, channels);
    if (!sink->IsValid()) return false;
    const std::vector<int16_t> input = LoudInput(audio::kMaxBlockFrames, channels);
    std::vector<audio::Sample> block(input.size());
    for (size_t i = 0; i < block.size(); ++i) block[i] = audio::Sample{input[i]} * 16;
    for (int64_t left = int64_t{rate} * seconds; left > 0; left -= audio::kMaxBlockFrames)
        sink->Write(block.data(),
                    static_cast<int>(std::min<int64_t>(left, audio::kMaxBlockFrames)));
    return true;
}

// Per-iteration averages of work time against the audio time each iteration covers.
void ReportCoreShare(benchmark::State& state, const char* name, double busySeconds,
                     double blockSeconds) {
    state.counters[name] =
        benchmark::Counter(busySeconds / blockSeconds * 100.0, benchmark::Counter::kAvgIterations);
}

// Takes the calls as a main window would, keeping only the latest values.
struct RecorderCalls final : audio::RecorderListener {
    void VoiceStarted(uint32_t) override {}
    void WaitingForVoice(uint32_t) override {}
    void Stopped(uint32_t) override {}
    void Position(uint32_t, int64_t ticks) override { position = ticks; }
    void Levels(uint32_t, const audio::LevelRecord& levels) override { level = levels.levels[0]; }
    int64_t position = 0;
    int level = audio::kSilentLevel;
};

struct PlayerCalls final : audio::PlayerListener {
    void Playing(uint32_t) override {}
    void Stopped(uint32_t) override {}
    void Position(uint32_t, int64_t ticks) override { position = ticks; }
    void Levels(uint32_t, const audio::LevelRecord& levels) override { level = levels.levels[0]; }
    int64_t position = 0;
    int level = audio::kSilentLevel;
};

// The recorder's block handler while recording: the dispatcher delivers the device's message
// for one filled 100 ms buffer to the recorder's hidden window, which converts the block,
// queues the buffer again, measures the peak levels, writes the block to a 16-bit WAV file
// (a PcmWaveSink) and tells the listener. Only that delivery is timed; the virtual device
// filling the buffer (the sound card's part) is not.
void BM_RecorderBlock(benchmark::State& state) {
    const auto rate = static_cast<uint32_t>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    Folder folder;
    const std::string path = folder.File("recording.wav");
    VirtualAudioBackend backend(1, 0);
    platform::Dispatcher dispatcher;
    RecorderCalls calls;
    SoundRecorder recorder(backend, dispatcher);
    recorder.SetListener(&calls, 1);
    platform::audio::VirtualCaptureInput& input = *backend.Capture(0);
    const std::vector<int16_t> tenSeconds = LoudInput(int64_t{rate} * 10, channels);

    const auto nextBlock = [&] {
        if (input.PendingSamples() < tenSeconds.size()) input.Feed(tenSeconds);
        backend.Advance(kBlockMs);
    };
    audio::AudioSinkPtr sink;
    // A fresh recording whose first loud block has been written, so it is recording.
    const auto startRecording = [&] {
        recorder.Stop();
        sink.reset();  // its final header goes out before the file is taken again
        sink = audio::CreateWaveSink(path, rate, 0, 16, channels);
        if (!recorder.Start(sink, SoundRecorder::kHangTicks, kThresholdDb,
                            SoundRecorder::kMaximumTicks))
            return false;
        nextBlock();
        dispatcher.Pump();
        return recorder.GetState() == SoundRecorder::State::Recording;
    };
    if (!folder.IsValid() || !startRecording()) {
        state.SkipWithError("the recording could not be started");
        return;
    }
    const int frames = recorder.FramesPerBuffer();
    const double blockSeconds = static_cast<double>(frames) / rate;

    double busy = 0;
    for (auto _ : state) {
        if (sink->FramesWritten() >= int64_t{rate} * kFileSeconds && !startRecording()) {
            state.SkipWithError("the recording could not be started again");
            break;
        }
        nextBlock();
        const uint32_t before = sink->FramesWritten();
        const WallClock::time_point start = WallClock::now();
        const size_t handled = dispatcher.Pump();
        const double seconds = Seconds(start, WallClock::now());
        state.SetIterationTime(seconds);
        busy += seconds;
        if (handled != 1 || sink->FramesWritten() - before != static_cast<uint32_t>(frames)) {
            state.SkipWithError("a block was not handled and written");
            break;
        }
    }
    benchmark::DoNotOptimize(calls.position);
    ReportCoreShare(state, "core%", busy, blockSeconds);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("sink: PcmWaveSink, 16-bit, temp folder");
    recorder.Stop();
}

// The player's worker filling one buffer, on the real path: the clock moves by 100 ms, the
// virtual device plays one buffer and sets its event, the worker wakes, takes the buffer's
// heard position and levels, reads the next buffer from a 16-bit WAV file, converts it to 16
// bits, queues it and measures its power levels, and waits again; then the owner's dispatcher
// delivers the worker's notice (Position, Levels). All of that is timed, so the figure also
// holds two thread hand-overs and the virtual device's copy of the played buffer:
// "core%" is the wall time, "cpu%" the CPU time of all threads, per buffer.
void BM_PlayerBuffer(benchmark::State& state) {
    const auto rate = static_cast<uint32_t>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    Folder folder;
    const std::string path = folder.File("dictation.wav");
    if (!folder.IsValid() || !WriteLoudFile(path, rate, channels, kFileSeconds)) {
        state.SkipWithError("the source file could not be written");
        return;
    }
    const audio::AudioSourcePtr source = audio::OpenWaveSource(path);
    VirtualAudioBackend backend(0, 1);
    platform::Dispatcher dispatcher;
    testing_support::ClockPlaybackWait wait(backend.Clock());
    PlayerCalls calls;
    SoundPlayer player(backend, dispatcher, wait);
    player.SetListener(&calls, 1);
    player.SetLevelsWanted(true);
    platform::audio::VirtualPlaybackOutput& output = *backend.Playback(0);
    // Lets the worker do all it can at this time, then delivers its notices.
    const auto settle = [&] {
        const bool idle = backend.Clock().WaitUntilIdle();
        dispatcher.Pump();
        return idle;
    };
    if (!source || !player.Start(source) || !settle()) {
        state.SkipWithError("playback could not be started");
        return;
    }
    const int frames = player.FramesPerBuffer();
    const double blockSeconds = static_cast<double>(frames) / rate;
    const int fileBuffers = source->GetLength() / frames;
    int readBuffers = SoundPlayer::kSlotCount;  // the queue is full
    output.ClearPlayed();

    double busy = 0;
    double cpu = 0;
    for (auto _ : state) {
        if (readBuffers + kEndMarginBuffers >= fileBuffers) {
            player.Reposition(0);
            if (!settle()) {
                state.SkipWithError("the worker did not refill its queue");
                break;
            }
            output.ClearPlayed();
            readBuffers = SoundPlayer::kSlotCount;
        }
        const WallClock::time_point start = WallClock::now();
        const double cpuStart = ProcessCpuSeconds();
        backend.Advance(kBlockMs);
        const bool idle = settle();
        const double cpuSeconds = ProcessCpuSeconds() - cpuStart;
        const double seconds = Seconds(start, WallClock::now());
        state.SetIterationTime(seconds);
        busy += seconds;
        cpu += cpuSeconds;
        ++readBuffers;
        // One buffer heard, exactly one full buffer queued in its place.
        const std::vector<uint32_t> written = output.WrittenFrames();
        if (!idle || written.size() != 1 || written[0] != static_cast<uint32_t>(frames)) {
            state.SkipWithError("the worker did not fill exactly one buffer");
            break;
        }
        output.ClearPlayed();  // the device keeps what it played; only the checks need it
    }
    benchmark::DoNotOptimize(calls.position);
    ReportCoreShare(state, "core%", busy, blockSeconds);
    ReportCoreShare(state, "cpu%", cpu, blockSeconds);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("source: PcmWaveSource, 16-bit, temp folder");
    player.Close();
}

// The worker's own work per buffer without the device and the thread hand-overs around it,
// as SoundPlayer's FillSlot does it: read one buffer from the WAV file, convert it to 16 bits,
// measure its power levels. A breakdown of the figure above; the product path is measured
// there.
void BM_PlayerFillWork(benchmark::State& state) {
    const auto rate = static_cast<uint32_t>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    Folder folder;
    const std::string path = folder.File("dictation.wav");
    if (!folder.IsValid() || !WriteLoudFile(path, rate, channels, kFileSeconds)) {
        state.SkipWithError("the source file could not be written");
        return;
    }
    const audio::AudioSourcePtr source = audio::OpenWaveSource(path);
    if (!source) {
        state.SkipWithError("the source file could not be opened");
        return;
    }
    const int frames = static_cast<int>(rate / 10);
    const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(channels);
    const double blockSeconds = static_cast<double>(frames) / rate;
    const int32_t length = source->GetLength();
    std::vector<audio::Sample> work(samples);
    std::vector<int16_t> device(samples);
    audio::LevelRecord levels;

    double busy = 0;
    for (auto _ : state) {
        if (source->GetPosition() + frames > length) source->Seek(0);
        const WallClock::time_point start = WallClock::now();
        source->Read(work.data(), frames);
        for (size_t i = 0; i < samples; ++i)
            device[i] = static_cast<int16_t>((int64_t{work[i]} + 8) >> 4);
        audio::MeasurePowerLevels(work.data(), frames, channels, levels);
        benchmark::DoNotOptimize(device.data());
        benchmark::DoNotOptimize(levels);
        const double seconds = Seconds(start, WallClock::now());
        state.SetIterationTime(seconds);
        busy += seconds;
    }
    ReportCoreShare(state, "core%", busy, blockSeconds);
    state.SetItemsProcessed(state.iterations());
}

void DeviceFormats(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"rate", "channels"})->Args({8000, 1})->Args({44100, 2});
    bench->UseManualTime()->Unit(benchmark::kMicrosecond);
}

// --- Pedal polling ---
// The pedal's port is sampled 20 times a second. A sample of a joystick or input event device
// is one read() of its event stream, which holds nothing in the steady state (no switch
// moves); here the stream is a pipe, read by the real reader, so the system call is the one a
// device costs. Each sample goes through ControlPort and SwitchPolling as in the main window.
// "core%" is the share of one core that 20 samples a second take (the goal: below 0.01 %).
class PipeJoystick final : public platform::ControlDevices {
  public:
    PipeJoystick() {
        int fds[2];
        if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
            m_read = fds[0];
            m_write = platform::UniqueFd(fds[1]);
        }
    }
    bool IsValid() const { return m_read >= 0; }
    std::vector<std::string> SerialAdapters() override { return {}; }
    std::vector<platform::SwitchDeviceInfo> SwitchDevices() override { return {}; }
    std::unique_ptr<platform::SerialLines> OpenSerial(const std::string&) override {
        return nullptr;
    }
    std::unique_ptr<platform::SwitchButtons> OpenJoystick(int) override {
        return std::make_unique<platform::JoystickButtons>(
            platform::UniqueFd(std::exchange(m_read, -1)));
    }
    std::unique_ptr<platform::SwitchButtons> OpenSwitchDevice(const std::string&) override {
        return nullptr;
    }

  private:
    int m_read = -1;
    platform::UniqueFd m_write;  // kept open: the device stays plugged in
};

class NoCommands final : public control::ControlCommandSink {
  public:
    bool PressControlCommand(control::ControlCommand) override { return false; }
    void ReleaseControlCommand(control::ControlCommand, uint32_t) override {}
};

void BM_PedalSample(benchmark::State& state) {
    PipeJoystick devices;
    control::ControlPort port(devices);
    if (!devices.IsValid() || !port.OpenControlPort(control::kFirstGamePort)) {
        state.SkipWithError("no pipe for the joystick stream");
        return;
    }
    control::SwitchPolling polling;
    NoCommands sink;
    const auto assignment = [](int) { return control::kNoAction; };
    double busy = 0;
    for (auto _ : state) {
        const auto start = WallClock::now();
        polling.Sample(port.ReadControlButtons(), assignment, sink);
        const double seconds = Seconds(start, WallClock::now());
        state.SetIterationTime(seconds);
        busy += seconds;
    }
    constexpr double kSampleSeconds = 1.0 / 20;
    ReportCoreShare(state, "core%", busy, kSampleSeconds);
}
BENCHMARK(BM_PedalSample)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_RecorderBlock)->Apply(DeviceFormats);
BENCHMARK(BM_PlayerBuffer)->Apply(DeviceFormats);
BENCHMARK(BM_PlayerFillWork)->Apply(DeviceFormats);

}  // namespace
