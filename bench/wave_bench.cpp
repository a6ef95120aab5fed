// Throughput of PCM WAV reading and writing in whole blocks, per sample size: a dictation
// (8000 Hz mono, 16-bit) and CD-rate stereo. Reported as frames per second; the file stays in
// the page cache, so this measures conversion and call overhead, not the disk.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "audio/WaveFile.h"

namespace {

constexpr int kFileSeconds = 30;

std::string BenchPath(const char* name) {
    return "/tmp/orvane-wave-bench-" + std::to_string(::getpid()) + "-" + name + ".wav";
}

// Writes `seconds` of a ramp in the given format; returns the path.
std::string MakeFile(uint32_t rate, int bits, int channels, int seconds = kFileSeconds) {
    const std::string path = BenchPath("read");
    const audio::AudioSinkPtr sink = audio::CreateWaveSink(path, rate, 0, bits, channels);
    std::vector<audio::Sample> block(static_cast<size_t>(audio::kMaxBlockFrames) * channels);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<int32_t>(i % 4001) * 16;
    for (int64_t left = int64_t{rate} * seconds; left > 0; left -= audio::kMaxBlockFrames) {
        sink->Write(block.data(),
                    static_cast<int>(std::min<int64_t>(left, audio::kMaxBlockFrames)));
    }
    return path;
}

void BM_ReadWave(benchmark::State& state) {
    const auto rate = static_cast<uint32_t>(state.range(0));
    const int bits = static_cast<int>(state.range(1));
    const int channels = static_cast<int>(state.range(2));
    const std::string path = MakeFile(rate, bits, channels);
    const audio::AudioSourcePtr source = audio::OpenWaveSource(path);
    if (!source) {
        state.SkipWithError("cannot open the test file");
        ::unlink(path.c_str());
        return;
    }
    std::vector<audio::Sample> block(static_cast<size_t>(audio::kMaxBlockFrames) * channels);
    const int32_t length = source->GetLength();
    int64_t frames = 0;
    for (auto _ : state) {
        if (source->GetPosition() >= length) source->Seek(0);
        source->Read(block.data(), audio::kMaxBlockFrames);
        benchmark::DoNotOptimize(block.data());
        frames += audio::kMaxBlockFrames;
    }
    state.SetItemsProcessed(frames);
    state.SetBytesProcessed(frames * channels * (bits / 8));
    ::unlink(path.c_str());
}

void BM_WriteWave(benchmark::State& state) {
    const auto rate = static_cast<uint32_t>(state.range(0));
    const int bits = static_cast<int>(state.range(1));
    const int channels = static_cast<int>(state.range(2));
    const std::string path = BenchPath("write");
    const audio::AudioSinkPtr sink = audio::CreateWaveSink(path, rate, 0, bits, channels);
    std::vector<audio::Sample> block(static_cast<size_t>(audio::kMaxBlockFrames) * channels);
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<int32_t>(i % 4001) * 16;
    const int64_t limit = int64_t{rate} * kFileSeconds;
    int64_t frames = 0;
    for (auto _ : state) {
        // Start over now and then so the file stays small; the header rewrite is part of it.
        if (sink->FramesWritten() >= limit) sink->Truncate(0);
        sink->Write(block.data(), audio::kMaxBlockFrames);
        frames += audio::kMaxBlockFrames;
    }
    state.SetItemsProcessed(frames);
    state.SetBytesProcessed(frames * channels * (bits / 8));
    ::unlink(path.c_str());
}

// Whole files, as bench/compare-wave has sox read and copy files of the same format and
// length: open a file and read all of it; open it, create a new file in the same format and
// copy everything into it. Arguments: rate, bits per sample, channels, seconds.
void BM_ReadWaveFile(benchmark::State& state) {
    const auto rate = static_cast<uint32_t>(state.range(0));
    const int bits = static_cast<int>(state.range(1));
    const int channels = static_cast<int>(state.range(2));
    const std::string path = MakeFile(rate, bits, channels, static_cast<int>(state.range(3)));
    std::vector<audio::Sample> block(static_cast<size_t>(audio::kMaxBlockFrames) * channels);
    int64_t frames = 0;
    for (auto _ : state) {
        const audio::AudioSourcePtr source = audio::OpenWaveSource(path);
        if (!source) {
            state.SkipWithError("cannot open the test file");
            break;
        }
        while (source->GetPosition() < source->GetLength()) {
            source->Read(block.data(), audio::kMaxBlockFrames);
            benchmark::DoNotOptimize(block.data());
        }
        frames += source->GetLength();
    }
    state.SetItemsProcessed(frames);
    ::unlink(path.c_str());
}

void BM_CopyWaveFile(benchmark::State& state) {
    const auto rate = static_cast<uint32_t>(state.range(0));
    const int bits = static_cast<int>(state.range(1));
    const int channels = static_cast<int>(state.range(2));
    const std::string path = MakeFile(rate, bits, channels, static_cast<int>(state.range(3)));
    const std::string copy = BenchPath("copy");
    std::vector<audio::Sample> block(static_cast<size_t>(audio::kMaxBlockFrames) * channels);
    int64_t frames = 0;
    for (auto _ : state) {
        const audio::AudioSourcePtr source = audio::OpenWaveSource(path);
        if (!source) {
            state.SkipWithError("cannot open the test file");
            break;
        }
        // A fresh file each time, as a copy would make; the old one goes first.
        ::unlink(copy.c_str());
        const audio::AudioSinkPtr sink = audio::CreateWaveSink(copy, rate, 0, bits, channels);
        for (int32_t left = source->GetLength(); left > 0; left -= audio::kMaxBlockFrames) {
            const int count = std::min(left, audio::kMaxBlockFrames);
            source->Read(block.data(), count);
            sink->Write(block.data(), count);
        }
        frames += source->GetLength();
    }
    state.SetItemsProcessed(frames);
    ::unlink(path.c_str());
    ::unlink(copy.c_str());
}

void WholeFiles(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"rate", "bits", "ch", "s"});
    bench->Args({8000, 16, 1, 600});
    bench->Args({44100, 8, 2, 120});
    bench->Args({44100, 16, 2, 120});
    bench->Args({44100, 32, 2, 120});
    bench->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Arguments: rate, bits per sample, channels.
void Formats(benchmark::internal::Benchmark* bench) {
    bench->ArgNames({"rate", "bits", "ch"});
    bench->Args({8000, 16, 1});
    bench->Args({44100, 8, 2});
    bench->Args({44100, 16, 2});
    bench->Args({44100, 32, 2});
}

BENCHMARK(BM_ReadWave)->Apply(Formats);
BENCHMARK(BM_WriteWave)->Apply(Formats);
BENCHMARK(BM_ReadWaveFile)->Apply(WholeFiles);
BENCHMARK(BM_CopyWaveFile)->Apply(WholeFiles);

}  // namespace
