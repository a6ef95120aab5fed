/*
 * Implements the sample codecs as free functions over byte blocks, and the factories hand out
 * plain function pointers so a stream picks its codec once. Integer decoders reach the internal
 * range by a multiply or a rounding shift, and float decoders go through FloatSample. Encoders
 * undo the integer scaling with the same rounding shift.
 */
#include "audio/PcmConversion.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "audio/LittleEndian.h"

namespace audio {
namespace {

// Rounding shifts: (v + 2^(n-1)) >> n, computed as (v >> n) plus bit n-1 of v so that values
// near the ends of the 32-bit range cannot overflow.
inline int32_t RoundShift(int32_t value, int shift) {
    // 24 >> 4 gives 1, and bit 3 of 24 is set, so the result is 2 (1.5 rounds up); 0x7FFFFFFF >>
    // 12 gives 0x7FFFF + 1, where adding 2048 first would overflow.
    return (value >> shift) + ((value >> (shift - 1)) & 1);
}

void Decode8(const uint8_t* bytes, Sample* samples, size_t count) {
    // 255 reads as 127 × 2048 = 0x3F800, the 8-bit full scale, and 0 reads as −262144.
    for (size_t i = 0; i < count; ++i) samples[i] = (static_cast<int32_t>(bytes[i]) - 128) * 2048;
}

void Decode16(const uint8_t* bytes, Sample* samples, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const auto word = static_cast<int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        // The int16 cast restores the sign; 32767 × 16 = 0x7FFF0.
        samples[i] = word * 16;
    }
}

void Decode24(const uint8_t* bytes, Sample* samples, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* b = bytes + 3 * i;
        // Byte 0 lands at bits 8..15, which puts the sample's sign bit on bit 31, so the 32-bit
        // rounding shift applies.
        const uint32_t high = (static_cast<uint32_t>(b[0]) << 8) |
                              (static_cast<uint32_t>(b[1]) << 16) |
                              (static_cast<uint32_t>(b[2]) << 24);
        samples[i] = RoundShift(static_cast<int32_t>(high), 12);
    }
}

void Decode32(const uint8_t* bytes, Sample* samples, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* b = bytes + 4 * i;
        const uint32_t word = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                              (static_cast<uint32_t>(b[2]) << 16) |
                              (static_cast<uint32_t>(b[3]) << 24);
        samples[i] = RoundShift(static_cast<int32_t>(word), 12);
    }
}

// 1.0 reads as a 16-bit sample of 32768 does; beyond the 16-bit range the value is clipped.
constexpr double kFloatScale = 32768.0 * 16.0;
constexpr double kFloatLowest = -524288.0;
constexpr double kFloatHighest = 524272.0;

inline Sample FloatSample(double value) {
    const double scaled = value * kFloatScale;
    // NaN fails every comparison, so clamp would pass it through to the integer cast; infinities
    // are clamped like any large value.
    if (std::isnan(scaled)) return 0;
    // nearbyint rounds in the current rounding mode; 0.5 gives 262144.
    return static_cast<Sample>(std::nearbyint(std::clamp(scaled, kFloatLowest, kFloatHighest)));
}

void DecodeFloat32(const uint8_t* bytes, Sample* samples, size_t count) {
    for (size_t i = 0; i < count; ++i)
        samples[i] = FloatSample(std::bit_cast<float>(LoadLe32(bytes + 4 * i)));
}

void DecodeFloat64(const uint8_t* bytes, Sample* samples, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // The low word comes first, as stored, and the high word is widened before the 32-bit
        // shift.
        const uint64_t word =
            LoadLe32(bytes + 8 * i) | (static_cast<uint64_t>(LoadLe32(bytes + 8 * i + 4)) << 32);
        samples[i] = FloatSample(std::bit_cast<double>(word));
    }
}

void Encode8(const Sample* samples, uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // 0x3F800 >> 11 is 127 with bit 10 clear, so 255 is written.
        bytes[i] = static_cast<uint8_t>(RoundShift(samples[i], 11) + 128);
    }
}

void Encode16(const Sample* samples, uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const auto word = static_cast<uint16_t>(RoundShift(samples[i], 4));
        bytes[2 * i] = static_cast<uint8_t>(word);
        bytes[2 * i + 1] = static_cast<uint8_t>(word >> 8);
    }
}

void Encode32(const Sample* samples, uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // The shift is done on uint32, so a negative sample's bits move without a signed shift.
        const uint32_t word = static_cast<uint32_t>(samples[i]) << 12;
        uint8_t* b = bytes + 4 * i;
        b[0] = static_cast<uint8_t>(word);
        b[1] = static_cast<uint8_t>(word >> 8);
        b[2] = static_cast<uint8_t>(word >> 16);
        b[3] = static_cast<uint8_t>(word >> 24);
    }
}

}  // namespace

PcmDecoder PcmDecoderFor(int bytesPerSample, SampleCoding coding) {
    if (coding == SampleCoding::kFloat) {
        if (bytesPerSample == 4) return DecodeFloat32;
        if (bytesPerSample == 8) return DecodeFloat64;
        return nullptr;
    }
    switch (bytesPerSample) {
        case 1:
            return Decode8;
        case 2:
            return Decode16;
        case 3:
            return Decode24;
        case 4:
            return Decode32;
        default:
            return nullptr;
    }
}

PcmEncoder PcmEncoderFor(int bytesPerSample) {
    switch (bytesPerSample) {
        case 1:
            return Encode8;
        case 2:
            return Encode16;
        case 4:
            return Encode32;
        default:
            return nullptr;
    }
}

uint32_t PcmFullScale(int bytesPerSample) {
    // Every size other than 1, including sizes with no codec, reports the 16-bit full scale.
    return bytesPerSample == 1 ? 0x3F800u : 0x7FFF0u;
}

}  // namespace audio
