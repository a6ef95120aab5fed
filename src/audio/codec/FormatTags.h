#pragma once

#include <cstdint>

// Format tags of the WAVEFORMATEX records the codec layer knows (PCM is kWaveFormatPcm in
// audio/WaveFormat.h).
namespace audio::codec {

inline constexpr uint16_t kTagMsAdpcm = 0x0002;
inline constexpr uint16_t kTagALaw = 0x0006;
inline constexpr uint16_t kTagMuLaw = 0x0007;
inline constexpr uint16_t kTagImaAdpcm = 0x0011;
inline constexpr uint16_t kTagGsm610 = 0x0031;
inline constexpr uint16_t kTagMpegLayer3 = 0x0055;

}  // namespace audio::codec
