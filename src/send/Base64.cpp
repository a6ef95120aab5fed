#include "send/Base64.h"

#include <array>
#include <cstring>

namespace send {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Two characters for every 12-bit value, so each group of three bytes takes two look-ups.
struct PairTable {
    std::array<char, 2 * 4096> chars{};
    constexpr PairTable() {
        for (int i = 0; i < 4096; ++i) {
            chars[2 * i] = kAlphabet[i >> 6];
            chars[2 * i + 1] = kAlphabet[i & 63];
        }
    }
};
constexpr PairTable kPairs;

inline void EncodeGroup(const uint8_t* in, char* out) {
    const uint32_t bits = (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
    std::memcpy(out, &kPairs.chars[2 * (bits >> 12)], 2);
    std::memcpy(out + 2, &kPairs.chars[2 * (bits & 0xFFF)], 2);
}

// The last one or two bytes: completed with zero bits and "=".
char* EncodeTail(const uint8_t* in, size_t length, char* out) {
    const uint32_t bits = (uint32_t{in[0]} << 16) | (length > 1 ? uint32_t{in[1]} << 8 : 0);
    *out++ = kAlphabet[(bits >> 18) & 63];
    *out++ = kAlphabet[(bits >> 12) & 63];
    *out++ = length > 1 ? kAlphabet[(bits >> 6) & 63] : '=';
    *out++ = '=';
    return out;
}

}  // namespace

size_t Base64LinesSize(size_t length) {
    const size_t fullLines = length / kBase64LineBytes;
    const size_t rest = length % kBase64LineBytes;
    return fullLines * (kBase64LineChars + 2) + (rest ? (rest + 2) / 3 * 4 + 2 : 0);
}

size_t EncodeBase64Lines(const uint8_t* in, size_t length, char* out) {
    char* const start = out;
    while (length >= kBase64LineBytes) {
        for (size_t group = 0; group < kBase64LineBytes / 3; ++group) {
            EncodeGroup(in, out);
            in += 3;
            out += 4;
        }
        *out++ = '\r';
        *out++ = '\n';
        length -= kBase64LineBytes;
    }
    if (length > 0) {
        for (; length >= 3; length -= 3, in += 3, out += 4) EncodeGroup(in, out);
        if (length > 0) out = EncodeTail(in, length, out);
        *out++ = '\r';
        *out++ = '\n';
    }
    return static_cast<size_t>(out - start);
}

std::string Base64Text(std::string_view text) {
    std::string encoded;
    encoded.reserve((text.size() + 2) / 3 * 4);
    const auto* in = reinterpret_cast<const uint8_t*>(text.data());
    size_t length = text.size();
    char group[4];
    for (; length >= 3; length -= 3, in += 3) {
        EncodeGroup(in, group);
        encoded.append(group, 4);
    }
    if (length > 0) encoded.append(group, EncodeTail(in, length, group));
    return encoded;
}

}  // namespace send
