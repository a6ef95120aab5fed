#pragma once

#include <cstdint>

namespace audio {

// Positions above the streams are ticks of 1/10000 second; streams count frames.
inline constexpr int64_t kTicksPerSecond = 10000;

// Frames at `rate` frames per second to ticks, rounded toward zero. The division is split into
// whole seconds and the remainder, so no intermediate product exceeds |rate| × 10000 beyond
// the result itself. 0 when the rate is not positive.
int64_t FramesToTicks(int64_t frames, int64_t rate);

// Ticks to frames at `rate` frames per second, rounded toward zero, split the same way.
// 0 when the rate is not positive. The result must fit in 64 bits.
int64_t TicksToFrames(int64_t ticks, int64_t rate);

}  // namespace audio
