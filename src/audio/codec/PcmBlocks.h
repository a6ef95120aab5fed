#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

// 16-bit PCM as bytes and as samples: the codec layer's streams carry little-endian bytes, the
// block codecs work on samples. The copies go through memcpy, so byte buffers need no
// alignment.
namespace audio::codec {

static_assert(std::endian::native == std::endian::little,
              "16-bit PCM bytes are copied as they lie in memory");

inline void PcmBytesToSamples(const uint8_t* bytes, int16_t* samples, size_t count) {
    std::memcpy(samples, bytes, count * sizeof(int16_t));
}

inline void SamplesToPcmBytes(const int16_t* samples, uint8_t* bytes, size_t count) {
    std::memcpy(bytes, samples, count * sizeof(int16_t));
}

}  // namespace audio::codec
