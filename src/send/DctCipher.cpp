#include "send/DctCipher.h"

// The low-level Blowfish calls are marked deprecated in OpenSSL 3 in favour of EVP, where
// Blowfish needs the legacy provider; the block function is what this format needs.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include "audio/LittleEndian.h"

namespace send {

struct DctCipher::Schedule {
    BF_KEY key;
};

DctCipher::DctCipher(std::string_view key) : m_schedule(std::make_unique<Schedule>()) {
    const size_t length = key.size() < kMaxKeyBytes ? key.size() : kMaxKeyBytes;
    BF_set_key(&m_schedule->key, static_cast<int>(length),
               reinterpret_cast<const unsigned char*>(key.data()));
}

DctCipher::~DctCipher() = default;

namespace {

template <void (*Block)(BF_LONG*, const BF_KEY*)>
void ProcessBlocks(const BF_KEY& key, uint8_t* data, size_t length) {
    for (size_t at = 0; at + 8 <= length; at += 8) {
        BF_LONG halves[2] = {audio::LoadLe32(data + at), audio::LoadLe32(data + at + 4)};
        Block(halves, &key);
        audio::StoreLe32(data + at, static_cast<uint32_t>(halves[0]));
        audio::StoreLe32(data + at + 4, static_cast<uint32_t>(halves[1]));
    }
}

}  // namespace

void DctCipher::Encrypt(uint8_t* data, size_t length) const {
    ProcessBlocks<BF_encrypt>(m_schedule->key, data, length);
}

void DctCipher::Decrypt(uint8_t* data, size_t length) const {
    ProcessBlocks<BF_decrypt>(m_schedule->key, data, length);
}

uint8_t DctCipher::KeyCheck(std::string_view key) {
    uint8_t sum = 0;
    for (const char c : key.substr(0, kMaxKeyBytes))
        sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    return sum;
}

}  // namespace send
