#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Builders for WAV files as byte strings, written independently of the code under test so
// that tests state the expected file layout themselves.
namespace wave_bytes {

inline std::string Le16(uint32_t value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

inline std::string Le32(uint32_t value) {
    return Le16(value & 0xFFFF) + Le16(value >> 16);
}

inline uint32_t ReadLe32(const std::string& bytes, size_t offset) {
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<uint8_t>(bytes.at(offset + i));
    return value;
}

// A chunk with the size field `size` (by default the body's length) and a pad byte after an
// odd body.
inline std::string Chunk(std::string_view id, std::string_view body, int64_t size = -1) {
    std::string chunk(id);
    chunk += Le32(size < 0 ? static_cast<uint32_t>(body.size()) : static_cast<uint32_t>(size));
    chunk += body;
    if (body.size() % 2 == 1) chunk += '\0';
    return chunk;
}

inline std::string Riff(std::string_view form, std::string_view chunks) {
    return "RIFF" + Le32(static_cast<uint32_t>(chunks.size() + 4)) + std::string(form) +
           std::string(chunks);
}

// A 16-byte format record (no extra-size field).
inline std::string FormatRecord(uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits) {
    const uint32_t blockAlign = channels * ((bits + 7u) / 8u);
    return Le16(tag) + Le16(channels) + Le32(rate) + Le32(rate * blockAlign) + Le16(blockAlign) +
           Le16(bits);
}

inline std::string PcmWave(uint16_t channels, uint32_t rate, uint16_t bits, std::string_view data) {
    return Riff("WAVE", Chunk("fmt ", FormatRecord(1, channels, rate, bits)) + Chunk("data", data));
}

// Little-endian 16-bit samples.
inline std::string Pcm16(const std::vector<int>& samples) {
    std::string data;
    for (int s : samples) data += Le16(static_cast<uint16_t>(s));
    return data;
}

}  // namespace wave_bytes
