#pragma once

#include <array>
#include <cstdint>

namespace audio {

// The header our PCM WAV files carry: RIFF, an 18-byte "fmt " chunk with no extra bytes, and
// the "data" chunk header. Sample data follows it directly.
inline constexpr int kPcmWaveHeaderBytes = 46;
// The RIFF size counts everything after its own field except the data: 38 bytes of headers.
inline constexpr uint32_t kRiffSizeOverData = kPcmWaveHeaderBytes - 8;
// The largest data size whose RIFF size still fits in its 32-bit field.
inline constexpr uint64_t kMaxPcmWaveDataBytes = 0xFFFFFFFFu - kRiffSizeOverData;

// Builds the header for `channels` of `bytesPerSample`-byte samples at `sampleRate` frames per
// second, announcing `dataBytes` of sample data (limited to kMaxPcmWaveDataBytes).
std::array<uint8_t, kPcmWaveHeaderBytes> MakePcmWaveHeader(int channels, uint32_t sampleRate,
                                                           int bytesPerSample, uint64_t dataBytes);

}  // namespace audio
