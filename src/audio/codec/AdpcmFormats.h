#pragma once

#include <cstdint>

namespace audio::codec {

// Block sizes the ADPCM codecs use for their own formats: 256 bytes per channel up to
// 11025 Hz, 512 up to 22050 Hz, 1024 above, so that a block lasts about 30 to 60 ms.
inline uint16_t AdpcmBlockAlign(uint32_t rate, uint16_t channels) {
    const uint16_t perChannel = rate <= 11025 ? 256 : rate <= 22050 ? 512 : 1024;
    return static_cast<uint16_t>(perChannel * channels);
}

// The most frames a block of any codec may hold: a decoder's output for one block must fit
// the 8192-frame buffers of the wave streams.
inline constexpr int kMaxFramesPerBlock = 8192;

}  // namespace audio::codec
