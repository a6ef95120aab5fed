#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "audio/AudioSink.h"

namespace testing_support {

// A sink that keeps what is written in memory, and the size of every write, so tests can check
// the exact frames a producer wrote and where it cut them.
class MemorySink final : public audio::AudioSink {
  public:
    MemorySink(uint32_t sampleRate, int channels, bool valid = true)
        : AudioSink(sampleRate, 0x7FFF0, channels) {
        if (!valid) MarkInvalid();
    }

    static std::shared_ptr<MemorySink> Make(uint32_t sampleRate, int channels = 1,
                                            bool valid = true) {
        return std::make_shared<MemorySink>(sampleRate, channels, valid);
    }

    void Write(const audio::Sample* buffer, int frames) override {
        AddFramesWritten(static_cast<uint32_t>(frames));
        writes.push_back(frames);
        samples.insert(samples.end(), buffer, buffer + static_cast<size_t>(frames) * Channels());
    }
    void Truncate(int64_t frames) override {
        if (frames < 0) frames = 0;
        if (frames > FramesWritten()) return;
        SetFramesWritten(static_cast<uint32_t>(frames));
        samples.resize(static_cast<size_t>(frames) * Channels());
        ++truncations;
    }

    std::vector<audio::Sample> samples;  // interleaved, as written and cut
    std::vector<int> writes;             // frames per Write, in order
    int truncations = 0;
};

}  // namespace testing_support
