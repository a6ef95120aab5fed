#include "audio/FrameTicks.h"

namespace audio {

int64_t FramesToTicks(int64_t frames, int64_t rate) {
    if (rate <= 0) return 0;
    // For example, 66150 frames at 44100 give 1 × 10000 plus 22050 × 10000 ÷ 44100 = 5000, so
    // 15000 ticks.
    return (frames / rate) * kTicksPerSecond + ((frames % rate) * kTicksPerSecond) / rate;
}

int64_t TicksToFrames(int64_t ticks, int64_t rate) {
    if (rate <= 0) return 0;
    return (ticks / kTicksPerSecond) * rate + ((ticks % kTicksPerSecond) * rate) / kTicksPerSecond;
}

}  // namespace audio
