#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace audio::mp3 {

// Reads bits, most significant first, from a span of bytes that is followed in memory by at
// least kBitReaderPadding readable bytes. No read ever touches memory beyond the span and its
// padding, however far the position runs: once the position has passed the end every read
// gives 0, and Overrun() says so.
inline constexpr size_t kBitReaderPadding = 8;

class BitReader {
  public:
    BitReader() = default;
    BitReader(const uint8_t* data, size_t bytes) : m_data(data), m_limit(bytes * 8) {}

    // The bits from the position on without moving, the first in the highest bit: at least
    // the first 57 are the stream's (or the padding's, near the end). Past the end: 0.
    uint64_t Peek64() const {
        const size_t byte = (m_position < m_limit ? m_position : m_limit) >> 3;
        uint64_t word;
        std::memcpy(&word, m_data + byte, sizeof word);
        if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
        return m_position < m_limit ? word << (m_position & 7) : 0;
    }
    // The next 32 bits without moving, the first in the highest bit.
    uint32_t Peek32() const { return static_cast<uint32_t>(Peek64() >> 32); }
    void Skip(size_t bits) { m_position += bits; }
    // `count` bits (0 … 24) as an unsigned number.
    uint32_t Read(int count) {
        if (count == 0) return 0;
        const uint32_t value = Peek32() >> (32 - count);
        m_position += static_cast<size_t>(count);
        return value;
    }
    bool ReadBit() { return Read(1) != 0; }

    size_t Position() const { return m_position; }
    void SetPosition(size_t bit) { m_position = bit; }
    size_t Limit() const { return m_limit; }
    bool Overrun() const { return m_position > m_limit; }

  private:
    const uint8_t* m_data = nullptr;
    size_t m_position = 0;
    size_t m_limit = 0;
};

}  // namespace audio::mp3
