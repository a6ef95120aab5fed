#include "send/DctCipher.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

using Block = std::array<uint8_t, 8>;

Block FromHex(const char* hex) {
    Block block{};
    for (size_t i = 0; i < 8; ++i) {
        block[i] = static_cast<uint8_t>(std::stoul(std::string(hex + 2 * i, 2), nullptr, 16));
    }
    return block;
}

// The published vectors read each half as a big-endian word; the container reads it as a
// little-endian one, so each half's bytes are reversed to state the same words.
Block SwapHalves(Block block) {
    std::swap(block[0], block[3]);
    std::swap(block[1], block[2]);
    std::swap(block[4], block[7]);
    std::swap(block[5], block[6]);
    return block;
}

struct Vector {
    const char* key;
    const char* plain;
    const char* cipher;
};

// From the published electronic-code-book test vectors of Blowfish.
constexpr Vector kVectors[] = {
    {"0000000000000000", "0000000000000000", "4EF997456198DD78"},
    {"FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "51866FD5B85ECB8A"},
    {"3000000000000000", "1000000000000001", "7D856F9A613063F2"},
    {"0123456789ABCDEF", "1111111111111111", "61F9C3802281B096"},
    {"FEDCBA9876543210", "0123456789ABCDEF", "0ACEAB0FC6A0A28D"},
};

TEST(DctCipherTest, PublishedVectorsHoldWithLittleEndianHalves) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(v.key);
        const Block keyBytes = FromHex(v.key);
        const send::DctCipher cipher(
            std::string_view(reinterpret_cast<const char*>(keyBytes.data()), keyBytes.size()));
        Block data = SwapHalves(FromHex(v.plain));
        cipher.Encrypt(data.data(), data.size());
        EXPECT_EQ(data, SwapHalves(FromHex(v.cipher)));
        cipher.Decrypt(data.data(), data.size());
        EXPECT_EQ(data, SwapHalves(FromHex(v.plain)));
    }
}

TEST(DctCipherTest, KeyBytesAreTakenCyclically) {
    // A one-character key fills every byte of every key word with that character.
    const send::DctCipher one("k"), four("kkkk"), many(std::string(63, 'k'));
    const send::DctCipher other("kkkj");
    Block a{1, 2, 3, 4, 5, 6, 7, 8}, b = a, c = a, d = a;
    one.Encrypt(a.data(), 8);
    four.Encrypt(b.data(), 8);
    many.Encrypt(c.data(), 8);
    other.Encrypt(d.data(), 8);
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_NE(a, d);
}

TEST(DctCipherTest, BlocksAreIndependentAndAShortTailIsLeft) {
    const send::DctCipher cipher("secret");
    std::array<uint8_t, 19> data{};
    for (size_t i = 0; i < 16; ++i) data[i] = static_cast<uint8_t>(i % 8);
    data[16] = 0xAA;
    cipher.Encrypt(data.data(), data.size());
    // Electronic code book: equal blocks give equal ciphertext; bytes beyond the last whole
    // block are not touched.
    EXPECT_TRUE(std::equal(data.begin(), data.begin() + 8, data.begin() + 8));
    EXPECT_NE(data[0], 0);
    EXPECT_EQ(data[16], 0xAA);
}

TEST(DctCipherTest, KeyCheckIsTheByteSumModulo256) {
    EXPECT_EQ(send::DctCipher::KeyCheck(""), 0);
    EXPECT_EQ(send::DctCipher::KeyCheck("A"), 65);
    EXPECT_EQ(send::DctCipher::KeyCheck(std::string(5, '\xFF')), (5 * 255) % 256);
    EXPECT_EQ(send::DctCipher::PaddedLength(0), 0u);
    EXPECT_EQ(send::DctCipher::PaddedLength(5), 8u);
    EXPECT_EQ(send::DctCipher::PaddedLength(16), 16u);
}

}  // namespace
