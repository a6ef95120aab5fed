// Throughput of the rate converter on the conversions the program makes most: a dictation
// at 8000 Hz sent at 11025 Hz, and a 44.1 kHz stereo file loaded as an 8000 Hz dictation.
// Reported as output frames per second; the inner source costs one copy per block.
// BM_RateFromFile converts a whole 16-bit WAV file of kFileSeconds, as bench/compare-rate has
// the reference resamplers do with a file of the same length and format.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "audio/AudioSource.h"
#include "audio/LevelLimiter.h"
#include "audio/RateConverter.h"
#include "audio/WaveFile.h"

namespace {

// Endless source repeating one second of 16-bit noise.
class LoopSource final : public audio::AudioSource {
  public:
    LoopSource(uint32_t rate, int channels) : AudioSource(rate, 0x7FFF0, channels) {
        std::mt19937 random(1);
        std::uniform_int_distribution<int32_t> sample(-32768, 32767);
        m_samples.resize(static_cast<size_t>(rate) * channels);
        for (auto& s : m_samples) s = sample(random) * 16;
    }

    void Read(audio::Sample* buffer, int frames) override {
        const size_t channels = static_cast<size_t>(Channels());
        const size_t loopFrames = m_samples.size() / channels;
        size_t left = static_cast<size_t>(frames);
        while (left > 0) {
            const size_t at = m_position % loopFrames;
            const size_t count = std::min(left, loopFrames - at);
            std::memcpy(buffer, &m_samples[at * channels],
                        count * channels * sizeof(audio::Sample));
            buffer += count * channels;
            m_position += count;
            left -= count;
        }
    }
    int32_t GetPosition() override { return static_cast<int32_t>(m_position); }
    int32_t GetLength() override { return INT32_MAX; }

  private:
    std::vector<audio::Sample> m_samples;
    size_t m_position = 0;
};

void RunConverter(benchmark::State& state, audio::AudioSource& source) {
    std::vector<audio::Sample> block(static_cast<size_t>(audio::kMaxBlockFrames) *
                                     static_cast<size_t>(source.Channels()));
    int64_t frames = 0;
    for (auto _ : state) {
        source.Read(block.data(), audio::kMaxBlockFrames);
        benchmark::DoNotOptimize(block.data());
        frames += audio::kMaxBlockFrames;
    }
    state.SetItemsProcessed(frames);
    state.counters["audio_s_per_s"] = benchmark::Counter(
        static_cast<double>(frames) / source.SampleRate(), benchmark::Counter::kIsRate);
}

void BM_Rate8000To11025Mono(benchmark::State& state) {
    audio::RateConverter converter(std::make_shared<LoopSource>(8000, 1), 11025);
    RunConverter(state, converter);
}
BENCHMARK(BM_Rate8000To11025Mono);

void BM_Rate44100To8000Stereo(benchmark::State& state) {
    audio::RateConverter converter(std::make_shared<LoopSource>(44100, 2), 8000);
    RunConverter(state, converter);
}
BENCHMARK(BM_Rate44100To8000Stereo);

// bench/compare-rate makes its reference files this long.
constexpr int kFileSeconds = 600;

// A 16-bit WAV file of kFileSeconds of noise in a temporary folder, removed with the object.
class NoiseFile {
  public:
    NoiseFile(uint32_t rate, int channels) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "orvane-rate-XXXXXX").string();
        m_folder = ::mkdtemp(pattern.data());
        m_path = m_folder + "/input.wav";
        LoopSource noise(rate, channels);
        const audio::AudioSinkPtr sink = audio::CreateWaveSink(m_path, rate, 0, 16, channels);
        std::vector<audio::Sample> block(static_cast<size_t>(audio::kMaxBlockFrames) *
                                         static_cast<size_t>(channels));
        for (int64_t left = int64_t{rate} * kFileSeconds; left > 0;) {
            const int frames = static_cast<int>(std::min<int64_t>(left, audio::kMaxBlockFrames));
            noise.Read(block.data(), frames);
            sink->Write(block.data(), frames);
            left -= frames;
        }
    }
    ~NoiseFile() { std::filesystem::remove_all(m_folder); }
    NoiseFile(const NoiseFile&) = delete;
    NoiseFile& operator=(const NoiseFile&) = delete;
    const std::string& Path() const { return m_path; }

  private:
    std::string m_folder;
    std::string m_path;
};

// Arguments: input rate, channels, output rate. Opens the file and converts all of it in
// blocks, as a copy to another rate would.
void BM_RateFromFile(benchmark::State& state) {
    const auto rate = static_cast<uint32_t>(state.range(0));
    const int channels = static_cast<int>(state.range(1));
    const int64_t target = state.range(2);
    const NoiseFile file(rate, channels);
    std::vector<audio::Sample> block(static_cast<size_t>(audio::kMaxBlockFrames) *
                                     static_cast<size_t>(channels));
    for (auto _ : state) {
        audio::RateConverter converter(audio::OpenWaveSource(file.Path()), target);
        if (!converter.IsValid()) {
            state.SkipWithError("cannot convert the test file");
            return;
        }
        while (converter.GetPosition() < converter.GetLength()) {
            converter.Read(block.data(), audio::kMaxBlockFrames);
            benchmark::DoNotOptimize(block.data());
        }
    }
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(kFileSeconds), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RateFromFile)
    ->ArgNames({"rate", "channels", "to"})
    ->Args({8000, 1, 11025})
    ->Args({44100, 2, 8000})
    ->Unit(benchmark::kMillisecond);

void BM_Limiter8000Mono(benchmark::State& state) {
    audio::LevelLimiter limiter(
        std::make_shared<audio::RateConverter>(std::make_shared<LoopSource>(8000, 1), 11025),
        0x7FFF0);
    RunConverter(state, limiter);
}
BENCHMARK(BM_Limiter8000Mono);

}  // namespace

BENCHMARK_MAIN();
