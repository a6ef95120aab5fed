#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace audio {

inline constexpr uint16_t kWaveFormatPcm = 1;
// Samples stored as little-endian IEEE floating-point numbers, 1.0 at full scale.
inline constexpr uint16_t kWaveFormatFloat = 3;
// A record whose extra bytes name the real format by a sub-format identifier.
inline constexpr uint16_t kWaveFormatExtensible = 0xFFFE;

// Sizes a stored format record may have: the 14 bytes up to the block alignment at least, and
// nothing larger than this limit, so a damaged size never drives a large allocation.
inline constexpr size_t kMinWaveFormatBytes = 14;
inline constexpr size_t kMaxWaveFormatBytes = 8192;

// An audio format record in the WAVEFORMATEX layout (little-endian on disk, 18 bytes plus the
// extra bytes). The codec layer hands such records on unchanged, so the extra bytes are kept.
struct WaveFormat {
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t samplesPerSec = 0;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 0;  // 0 when the stored record ends after blockAlign
    std::vector<uint8_t> extra;  // as many of the announced extra bytes as the record holds

    friend bool operator==(const WaveFormat&, const WaveFormat&) = default;
};

// Size of a stored record without extra bytes: up to and including the extra-size field.
inline constexpr size_t kWaveFormatHeaderBytes = 18;

// Decodes a stored record of kMinWaveFormatBytes … kMaxWaveFormatBytes bytes; nullopt for any
// other size. Fields the record is too short to hold stay 0.
std::optional<WaveFormat> ParseWaveFormat(std::span<const uint8_t> record);

// The stored form of a record: the 18 bytes up to the extra-size field (which holds the
// number of extra bytes), then the extra bytes.
std::vector<uint8_t> WaveFormatBytes(const WaveFormat& format);

// True for plain PCM, and for the extensible form whose sub-format is PCM.
bool IsPcmFormat(const WaveFormat& format);
// True for floating-point samples, plain or in the extensible form.
bool IsFloatFormat(const WaveFormat& format);

}  // namespace audio
