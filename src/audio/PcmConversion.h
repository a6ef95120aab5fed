#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/AudioSource.h"

namespace audio {

// Conversions between little-endian PCM sample bytes and internal samples, one function per
// sample size, picked once when a stream is set up and then run over whole blocks.
//
//   bytes  file sample          to internal             from internal v            full scale
//   1      unsigned, 128 = 0    (b - 128) * 2048        ((v + 1024) >> 11) + 128   0x3F800
//   2      signed               s * 16                  (v + 8) >> 4               0x7FFF0
//   3      signed               (s + 8) >> 4            (not written)              0x7FFF0
//   4      signed               (w + 2048) >> 12        v << 12                    0x7FFF0
//
// Writing keeps the low bits of the result: producers, not writers, keep samples in range.
// Three-byte samples are scaled as a four-byte sample with a zero low byte would be.
//
// Floating-point samples (4 or 8 bytes, read only) are scaled so that 1.0 reads as a 16-bit
// sample of 32768 would (524288), rounded to the nearest whole value; full scale 0x7FFF0.
// Values beyond ±1.0, which such files may hold, are clipped to the range of a 16-bit file,
// and a value that is not a number reads as 0.

// Converts `count` samples (frames × channels) from `bytes` into `samples`.
using PcmDecoder = void (*)(const uint8_t* bytes, Sample* samples, size_t count);
// Converts `count` samples from `samples` into `bytes`.
using PcmEncoder = void (*)(const Sample* samples, uint8_t* bytes, size_t count);

// How a file stores its samples.
enum class SampleCoding : uint8_t { kInteger, kFloat };

// The decoder for 1, 2, 3 or 4 bytes per integer sample, or 4 or 8 bytes per floating-point
// sample; nullptr for any other size.
PcmDecoder PcmDecoderFor(int bytesPerSample, SampleCoding coding = SampleCoding::kInteger);
// The encoder for 1, 2 or 4 bytes per sample; nullptr for any other size.
PcmEncoder PcmEncoderFor(int bytesPerSample);
// The largest internal sample a file sample of this size can hold.
uint32_t PcmFullScale(int bytesPerSample);

}  // namespace audio
