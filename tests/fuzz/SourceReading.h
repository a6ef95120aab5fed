#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "audio/AudioSource.h"

namespace fuzz {

// `frames` frames read from the source's position a block at a time, as the player reads;
// every read must deliver the whole request.
inline std::vector<audio::Sample> ReadFrames(audio::AudioSource& source, int32_t frames) {
    std::vector<audio::Sample> samples(static_cast<size_t>(frames) *
                                       static_cast<size_t>(source.Channels()));
    for (int32_t done = 0; done < frames;) {
        const int step = std::min(audio::kMaxBlockFrames, static_cast<int>(frames - done));
        const int32_t before = source.GetPosition();
        source.Read(samples.data() + static_cast<size_t>(done) * source.Channels(), step);
        FUZZ_CHECK(source.GetPosition() == before + step);
        done += step;
    }
    return samples;
}

// Seeks to places inside `played` (the first `through` frames, read straight through from the
// start) and reads on from each: the position is the place sought, and when `exact` the same
// frames follow as when reading through. Then before the start, which is silence. `inputSize`
// varies how much is read after each seek.
inline void CheckSeeking(audio::AudioSource& source, const std::vector<audio::Sample>& played,
                         int32_t length, int32_t through, size_t inputSize, bool exact) {
    const int32_t places[] = {0, length / 3, length / 2 + 1, through - 20};
    for (const int32_t place : places) {
        if (place < 0 || place >= through) continue;
        source.Seek(place);
        FUZZ_CHECK(source.GetPosition() == place);
        const int32_t count =
            std::min<int32_t>(through - place, 1 + static_cast<int32_t>(inputSize % 997));
        const std::vector<audio::Sample> again = ReadFrames(source, count);
        if (!exact) continue;
        FUZZ_CHECK(std::equal(again.begin(), again.end(),
                              played.begin() + static_cast<ptrdiff_t>(place) * source.Channels()));
    }
    source.Seek(-50);
    const std::vector<audio::Sample> before = ReadFrames(source, 40);
    FUZZ_CHECK(std::all_of(before.begin(), before.end(), [](audio::Sample s) { return s == 0; }));
}

}  // namespace fuzz
