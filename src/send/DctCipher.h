#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace send {

// The container's cipher: Blowfish (16 rounds, the published key schedule) in electronic code
// book mode, with each 8-byte block's halves read and stored as little-endian words. Published
// Blowfish vectors assume big-endian halves; this layout is the container's own.
class DctCipher {
  public:
    // Keys longer than kMaxKeyBytes are cut; an empty key is the caller's to refuse.
    static constexpr size_t kMaxKeyBytes = 63;

    explicit DctCipher(std::string_view key);
    ~DctCipher();
    DctCipher(const DctCipher&) = delete;
    DctCipher& operator=(const DctCipher&) = delete;

    // `length` must be a multiple of 8; a shorter tail is left as it is.
    void Encrypt(uint8_t* data, size_t length) const;
    void Decrypt(uint8_t* data, size_t length) const;

    // The byte the container stores so a reader can tell a wrong key: the sum of the key's
    // bytes modulo 256.
    static uint8_t KeyCheck(std::string_view key);
    // A region's length once extended to whole blocks.
    static size_t PaddedLength(size_t length) { return (length + 7) & ~size_t{7}; }

  private:
    struct Schedule;
    std::unique_ptr<Schedule> m_schedule;
};

}  // namespace send
