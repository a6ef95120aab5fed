#pragma once

#include <cstdint>

#include "audio/AudioSource.h"
#include "audio/LevelRecord.h"

namespace audio {

// The player's level scale: a channel's level is its power, the mean over the block's frames
// of (sample shifted right 5)², in whole dB as 10 × log10(power ÷ 8388626), rounded half away
// from zero and limited to −127 … +127; a power of 0 reads −127. A 16-bit sine of peak 8192
// reads 0 dB, the reference of the recorder's peak scale.
int PowerLevelDb(uint64_t power);

// The power of each channel of `frames` interleaved frames (0 without frames).
uint64_t ChannelPower(const Sample* block, int frames, int channels, int channel);

// Measures the power level of each channel of `frames` interleaved frames into `record` (at
// most 255 channels).
void MeasurePowerLevels(const Sample* block, int frames, int channels, LevelRecord& record);

}  // namespace audio
