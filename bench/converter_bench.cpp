// Throughput of the rate converter on the conversions the program makes most: a dictation
// at 8000 Hz sent at 11025 Hz, and a 44.1 kHz stereo file loaded as an 8000 Hz dictation.
// Reported as output frames per second; the inner source costs one copy per block.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "audio/AudioSource.h"
#include "audio/LevelLimiter.h"
#include "audio/RateConverter.h"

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

void BM_Limiter8000Mono(benchmark::State& state) {
    audio::LevelLimiter limiter(
        std::make_shared<audio::RateConverter>(std::make_shared<LoopSource>(8000, 1), 11025),
        0x7FFF0);
    RunConverter(state, limiter);
}
BENCHMARK(BM_Limiter8000Mono);

}  // namespace

BENCHMARK_MAIN();
