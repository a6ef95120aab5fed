#pragma once

#include <cstdint>

#include "audio/AudioSource.h"
#include "audio/LevelRecord.h"

namespace audio {

// The recorder's level scale: a channel's level is its peak (the larger of the greatest sample
// and the negated smallest one, in internal units) in whole dB relative to 131072, rounded half
// away from zero and limited to −127 … +127. A peak of 0 reads −127; 16-bit full scale reads
// +12 dB.
int PeakLevelDb(uint32_t peak);

// Measures the peak level of each channel of `frames` interleaved frames into `record` (at most
// 255 channels) and returns the block's overall level: −127 without channels, channel 0's with
// one, otherwise the louder of channels 0 and 1.
int MeasurePeakLevels(const Sample* block, int frames, int channels, LevelRecord& record);

}  // namespace audio
