#pragma once

#include <array>
#include <cstdint>

namespace audio::codec {

// The rates the chooser offers for codecs that take any rate.
inline constexpr std::array<uint32_t, 4> kStandardRates = {8000, 11025, 22050, 44100};

// "2 channels" and the like, for reasons a format cannot be used.
inline constexpr uint16_t kMaxCodecChannels = 2;

}  // namespace audio::codec
