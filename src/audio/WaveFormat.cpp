#include "audio/WaveFormat.h"

#include <algorithm>
#include <array>

#include "audio/LittleEndian.h"

namespace audio {
namespace {

// Offsets inside a stored record.
constexpr size_t kBitsOffset = 14;
constexpr size_t kExtraSizeOffset = 16;
constexpr size_t kExtraOffset = 18;

// The extensible form's extra bytes: valid bits (2), channel mask (4), then a 16-byte
// sub-format identifier whose first two bytes carry a plain format tag and whose remaining
// bytes are this fixed base.
constexpr size_t kSubFormatOffset = 6;
constexpr size_t kExtensibleExtraBytes = 22;
constexpr std::array<uint8_t, 14> kSubFormatBase = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                                    0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

}  // namespace

std::optional<WaveFormat> ParseWaveFormat(std::span<const uint8_t> record) {
    if (record.size() < kMinWaveFormatBytes || record.size() > kMaxWaveFormatBytes) {
        return std::nullopt;
    }
    const uint8_t* bytes = record.data();
    WaveFormat format;
    format.formatTag = LoadLe16(bytes);
    format.channels = LoadLe16(bytes + 2);
    format.samplesPerSec = LoadLe32(bytes + 4);
    format.avgBytesPerSec = LoadLe32(bytes + 8);
    format.blockAlign = LoadLe16(bytes + 12);
    if (record.size() >= kBitsOffset + 2) format.bitsPerSample = LoadLe16(bytes + kBitsOffset);
    if (record.size() >= kExtraOffset) {
        const size_t announced = LoadLe16(bytes + kExtraSizeOffset);
        const size_t present = std::min(announced, record.size() - kExtraOffset);
        format.extra.assign(bytes + kExtraOffset, bytes + kExtraOffset + present);
    }
    return format;
}

std::vector<uint8_t> WaveFormatBytes(const WaveFormat& format) {
    std::vector<uint8_t> bytes(kWaveFormatHeaderBytes + format.extra.size());
    uint8_t* b = bytes.data();
    StoreLe16(b, format.formatTag);
    StoreLe16(b + 2, format.channels);
    StoreLe32(b + 4, format.samplesPerSec);
    StoreLe32(b + 8, format.avgBytesPerSec);
    StoreLe16(b + 12, format.blockAlign);
    StoreLe16(b + kBitsOffset, format.bitsPerSample);
    StoreLe16(b + kExtraSizeOffset, static_cast<uint16_t>(format.extra.size()));
    std::copy(format.extra.begin(), format.extra.end(), b + kExtraOffset);
    return bytes;
}

namespace {

// The plain format tag: the record's own, or the one its extensible form's sub-format names
// (the extensible tag itself when the sub-format is not one of those).
uint16_t PlainFormatTag(const WaveFormat& format) {
    if (format.formatTag != kWaveFormatExtensible) return format.formatTag;
    if (format.extra.size() < kExtensibleExtraBytes) return format.formatTag;
    const uint8_t* subFormat = format.extra.data() + kSubFormatOffset;
    if (!std::equal(kSubFormatBase.begin(), kSubFormatBase.end(), subFormat + 2))
        return format.formatTag;
    return LoadLe16(subFormat);
}

}  // namespace

bool IsPcmFormat(const WaveFormat& format) {
    return PlainFormatTag(format) == kWaveFormatPcm;
}

bool IsFloatFormat(const WaveFormat& format) {
    return PlainFormatTag(format) == kWaveFormatFloat;
}

}  // namespace audio
