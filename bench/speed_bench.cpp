// Play speed filter: a minute of recording played through the filter at the slow and fast play
// speeds and at full winding speed, as the player would pull it, from a WAV file and from
// memory (the filter alone). Counters: input seconds per wall-clock second ("x_realtime").
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "audio/SpeedChanger.h"
#include "audio/StretchMatcher.h"
#include "audio/WaveFile.h"

namespace {

constexpr int kSeconds = 60;

// A voice-like test signal: a few harmonics under a syllable-rate envelope plus a little noise,
// within the range of 16-bit samples.
std::vector<audio::Sample> Recording(int rate, int channels) {
    std::mt19937 generator(11);
    std::uniform_int_distribution<int> noise(-2000, 2000);
    std::vector<audio::Sample> samples(static_cast<size_t>(kSeconds) * rate * channels);
    for (size_t frame = 0; frame < samples.size() / channels; ++frame) {
        const double t = static_cast<double>(frame) / rate;
        const double envelope = 0.5 + 0.5 * std::sin(2 * std::numbers::pi * 4 * t);
        double voice = 0;
        for (int harmonic = 1; harmonic <= 5; ++harmonic) {
            voice += std::sin(2 * std::numbers::pi * 140 * harmonic * t) / harmonic;
        }
        const auto value = static_cast<audio::Sample>(envelope * voice * 8000);
        for (int c = 0; c < channels; ++c) {
            samples[frame * channels + c] = (value + noise(generator)) * 16;
        }
    }
    return samples;
}

class BenchFile {
  public:
    BenchFile(int rate, int channels) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvane-speed-XXXXXX").string();
        m_folder = ::mkdtemp(pattern.data());
        m_path = m_folder + "/input.wav";
        const std::vector<audio::Sample> samples = Recording(rate, channels);
        audio::AudioSinkPtr sink = audio::CreateWaveSink(m_path, rate, 0, 16, channels);
        if (!sink->IsValid()) std::abort();
        for (size_t done = 0; done < samples.size();) {
            const size_t count =
                std::min<size_t>(samples.size() - done, size_t{audio::kMaxBlockFrames} * channels);
            sink->Write(samples.data() + done, static_cast<int>(count / channels));
            done += count;
        }
    }
    ~BenchFile() { std::filesystem::remove_all(m_folder); }
    const std::string& Path() const { return m_path; }

  private:
    std::string m_folder;
    std::string m_path;
};

// Reads from memory with block copies, so that the filter's own work is what is measured.
class MemoryRecording final : public audio::AudioSource {
  public:
    MemoryRecording(const std::vector<audio::Sample>& samples, int rate, int channels)
        : AudioSource(rate, 0x7FFF0, channels), m_samples(samples) {}
    void Read(audio::Sample* buffer, int frames) override {
        const int64_t channels = Channels();
        const int64_t total = static_cast<int64_t>(m_samples.size()) / channels;
        const int64_t first = std::clamp<int64_t>(m_position, 0, total);
        const int64_t last = std::clamp<int64_t>(int64_t{m_position} + frames, 0, total);
        const int64_t lead = std::clamp<int64_t>(-int64_t{m_position}, 0, frames);
        std::fill(buffer, buffer + lead * channels, 0);
        std::memcpy(buffer + lead * channels, m_samples.data() + first * channels,
                    static_cast<size_t>((last - first) * channels) * sizeof(audio::Sample));
        std::fill(buffer + (lead + last - first) * channels, buffer + frames * channels, 0);
        m_position += frames;
    }
    void Seek(int32_t frame) override { m_position = frame; }
    int32_t GetPosition() override { return m_position; }
    int32_t GetLength() override {
        return static_cast<int32_t>(m_samples.size() / static_cast<size_t>(Channels()));
    }

  private:
    const std::vector<audio::Sample>& m_samples;
    int32_t m_position = 0;
};

// Pulls the whole recording through the filter in player-sized blocks (a tenth of a second).
void PlayThrough(audio::SpeedChanger& changer, std::vector<audio::Sample>& block, int frames) {
    while (changer.GetPosition() < changer.GetLength()) {
        changer.Read(block.data(), frames);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
}

// Arguments: sample rate, channels, speed × 10.
void BM_SpeedFromFile(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    const double speed = static_cast<double>(state.range(2)) / 10;
    const BenchFile file(rate, channels);
    std::vector<audio::Sample> block(static_cast<size_t>(rate / 10) * channels);
    for (auto _ : state) {
        audio::SpeedChanger changer(audio::OpenWaveSource(file.Path()), 0, speed, speed);
        if (!changer.IsValid()) std::abort();
        PlayThrough(changer, block, rate / 10);
    }
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(kSeconds), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SpeedFromMemory(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    const double speed = static_cast<double>(state.range(2)) / 10;
    const std::vector<audio::Sample> samples = Recording(rate, channels);
    std::vector<audio::Sample> block(static_cast<size_t>(rate / 10) * channels);
    for (auto _ : state) {
        audio::SpeedChanger changer(std::make_shared<MemoryRecording>(samples, rate, channels), 0,
                                    speed, speed);
        PlayThrough(changer, block, rate / 10);
    }
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(kSeconds), benchmark::Counter::kIsIterationInvariantRate);
}

// One search for the start of a new stretch, as the filter makes at every segment, on the
// voice-like recording. Arguments: sample rate, channels.
void BM_StretchSearch(benchmark::State& state) {
    const int rate = static_cast<int>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    const std::vector<audio::Sample> samples = Recording(rate, channels);
    const int segment = rate / 80;
    audio::StretchMatcher matcher(rate, segment, channels);
    const int64_t search = matcher.SearchFrames();
    const int64_t span = (segment + 2 * search) * channels;
    int64_t place = 0;
    for (auto _ : state) {
        // Old stretch and candidates as at slow speed: half a segment apart.
        const audio::Sample* old = samples.data() + place;
        benchmark::DoNotOptimize(matcher.BestOffset(old, old + segment / 2 * channels));
        place += int64_t{segment} / 2 * channels;
        if (place + span + segment * channels >= static_cast<int64_t>(samples.size())) place = 0;
    }
}

void SpeedArguments(benchmark::internal::Benchmark* bench) {
    for (const auto& format : {std::pair{8000, 1}, std::pair{44100, 2}}) {
        for (const int speedTimesTen : {5, 15, 80}) {
            bench->Args({format.first, format.second, speedTimesTen});
        }
    }
    bench->ArgNames({"rate", "channels", "speed_x10"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_SpeedFromFile)->Apply(SpeedArguments);
BENCHMARK(BM_SpeedFromMemory)->Apply(SpeedArguments);
BENCHMARK(BM_StretchSearch)->Args({8000, 1})->Args({44100, 2})->ArgNames({"rate", "channels"});

}  // namespace
