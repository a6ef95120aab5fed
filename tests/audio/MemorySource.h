#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

#include "audio/AudioSource.h"

namespace testing_support {

// A source over interleaved samples held in memory. Positions work as on a file source: they
// may be negative or beyond the end, and frames outside the samples read as silence.
class MemorySource final : public audio::AudioSource {
  public:
    MemorySource(std::vector<audio::Sample> samples, int64_t sampleRate, int channels,
                 uint32_t fullScale = 0x7FFF0)
        : AudioSource(sampleRate, fullScale, channels), m_samples(std::move(samples)) {}

    static std::shared_ptr<MemorySource> Make(std::vector<audio::Sample> samples,
                                              int64_t sampleRate, int channels,
                                              uint32_t fullScale = 0x7FFF0) {
        return std::make_shared<MemorySource>(std::move(samples), sampleRate, channels, fullScale);
    }

    void Read(audio::Sample* buffer, int frames) override {
        const int channels = Channels();
        for (int i = 0; i < frames; ++i) {
            const int64_t frame = static_cast<int64_t>(m_position) + i;
            for (int c = 0; c < channels; ++c) {
                buffer[i * channels + c] =
                    frame >= 0 && frame < Frames() ? m_samples[frame * channels + c] : 0;
            }
        }
        m_position += frames;
    }
    void Seek(int32_t frame) override { m_position = frame; }
    int32_t GetPosition() override { return m_position; }
    int32_t GetLength() override { return static_cast<int32_t>(Frames()); }

  private:
    int64_t Frames() const { return static_cast<int64_t>(m_samples.size()) / Channels(); }

    std::vector<audio::Sample> m_samples;
    int32_t m_position = 0;
};

// `frames` frames of a sine of `frequency` Hz and peak `amplitude`, the same on every channel,
// rounded to multiples of 16 as 16-bit file samples read.
inline std::vector<audio::Sample> Sine(double sampleRate, double frequency, double amplitude,
                                       int frames, int channels = 1) {
    std::vector<audio::Sample> samples(static_cast<size_t>(frames) * channels);
    for (int i = 0; i < frames; ++i) {
        const double value =
            amplitude * std::sin(2.0 * std::numbers::pi * frequency * i / sampleRate);
        const auto sample = static_cast<audio::Sample>(std::lround(value / 16.0) * 16);
        for (int c = 0; c < channels; ++c) samples[static_cast<size_t>(i) * channels + c] = sample;
    }
    return samples;
}

// Reads `frames` frames from `source` in reads of `chunk` frames.
inline std::vector<audio::Sample> ReadAll(audio::AudioSource& source, int frames,
                                          int chunk = audio::kMaxBlockFrames) {
    std::vector<audio::Sample> out(static_cast<size_t>(frames) * source.Channels());
    for (int done = 0; done < frames;) {
        const int count = std::min(chunk, frames - done);
        source.Read(out.data() + static_cast<size_t>(done) * source.Channels(), count);
        done += count;
    }
    return out;
}

}  // namespace testing_support
