#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/WaveFile.h"

namespace testing_support {

// A quiet ramp that tells neighbouring frames apart, so kept frames can be recognised.
inline audio::Sample OldSample(uint32_t frame) {
    return static_cast<int>(frame % 200) - 100;
}

// A dictation's audio file as the program writes it: `frames` frames of OldSample at `rate`.
inline void WriteRampWave(const std::string& path, uint32_t rate, uint32_t frames) {
    const audio::AudioSinkPtr sink = audio::CreateWaveSink(path, rate, 0, 16, 1);
    ASSERT_TRUE(sink->IsValid());
    const auto scale = static_cast<audio::Sample>(sink->FullScale() / 32767);
    std::vector<audio::Sample> block(audio::kMaxBlockFrames);
    for (uint32_t done = 0; done < frames;) {
        const uint32_t count = std::min<uint32_t>(frames - done, audio::kMaxBlockFrames);
        for (uint32_t i = 0; i < count; ++i) block[i] = OldSample(done + i) * scale;
        sink->Write(block.data(), static_cast<int>(count));
        done += count;
    }
    ASSERT_TRUE(sink->Finish());
}

// Every frame of a mono WAV file, with its rate and full scale; nothing when it cannot be read.
inline std::vector<audio::Sample> ReadAll(const std::string& path, uint32_t* rate,
                                          uint32_t* fullScale) {
    const audio::AudioSourcePtr source = audio::OpenWaveSource(path);
    if (!source || !source->IsValid()) return {};
    *rate = source->SampleRate();
    *fullScale = source->FullScale();
    std::vector<audio::Sample> samples(static_cast<size_t>(source->GetLength()));
    for (size_t done = 0; done < samples.size();) {
        const int frames =
            static_cast<int>(std::min<size_t>(samples.size() - done, audio::kMaxBlockFrames));
        source->Read(samples.data() + done, frames);
        done += static_cast<size_t>(frames);
    }
    return samples;
}

}  // namespace testing_support
