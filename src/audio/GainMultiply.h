#pragma once

#include <cstdint>

#include "audio/AudioSource.h"

namespace audio {

// Unity gain in the 24-bit fixed point used by the level and speed filters.
inline constexpr int32_t kUnityGain = 1 << 24;

// sample × gain ÷ 2^24 for a gain in 0 … kUnityGain, in 32-bit arithmetic: both factors are
// split into 12-bit halves and the low × low product is dropped, so the result can fall
// short of the exact product by a few units but never overflows. A gain of exactly
// kUnityGain returns the sample unchanged.
inline Sample MultiplyGain(Sample sample, int32_t gain) {
    const int32_t sampleHigh = sample >> 12;
    const int32_t sampleLow = sample & 0xFFF;
    const int32_t gainHigh = gain >> 12;
    const int32_t gainLow = gain & 0xFFF;
    return sampleHigh * gainHigh + ((sampleLow * gainHigh) >> 12) + ((sampleHigh * gainLow) >> 12);
}

}  // namespace audio
