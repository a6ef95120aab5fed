#include "audio/codec/G711.h"

#include <array>
#include <cstddef>

namespace audio::codec::g711 {
namespace {

// Upper ends of the eight segments of the magnitude, in the law's own resolution.
constexpr std::array<int, 8> kALawSegmentEnds = {0x1F,  0x3F,  0x7F,  0xFF,
                                                 0x1FF, 0x3FF, 0x7FF, 0xFFF};
constexpr std::array<int, 8> kMuLawSegmentEnds = {0x3F,  0x7F,  0xFF,  0x1FF,
                                                  0x3FF, 0x7FF, 0xFFF, 0x1FFF};
// µ-law adds this bias (in 14-bit units) before finding the segment, so that the segments
// start on powers of two.
constexpr int kMuLawBias = 0x21;
constexpr int kMuLawClip = 8159;

int Segment(int magnitude, const std::array<int, 8>& ends) {
    int segment = 0;
    while (segment < 8 && magnitude > ends[static_cast<size_t>(segment)]) ++segment;
    return segment;
}

template <typename T, size_t N, typename F>
std::array<T, N> Tabulate(F f) {
    std::array<T, N> table{};
    for (size_t i = 0; i < N; ++i) table[i] = f(i);
    return table;
}

}  // namespace

uint8_t LinearToALaw(int16_t sample) {
    // Codes alternate their even bits (0x55) so that silence does not give long runs of zeros.
    int magnitude = (sample + 4) >> 3;
    uint8_t mask = 0xD5;
    if (magnitude < 0) {
        mask = 0x55;
        magnitude = -magnitude - 1;
    }
    const int segment = Segment(magnitude, kALawSegmentEnds);
    if (segment >= 8) return static_cast<uint8_t>(0x7F ^ mask);
    const int shift = segment < 2 ? 1 : segment;
    const int code = (segment << 4) | ((magnitude >> shift) & 0x0F);
    return static_cast<uint8_t>(code ^ mask);
}

int16_t ALawToLinear(uint8_t code) {
    code ^= 0x55;
    const int segment = (code & 0x70) >> 4;
    int value = (code & 0x0F) << 4;
    if (segment == 0) {
        value += 8;
    } else {
        value += 0x108;
        value <<= segment - 1;
    }
    return static_cast<int16_t>((code & 0x80) ? value : -value);
}

uint8_t LinearToMuLaw(int16_t sample) {
    int magnitude = (sample + 2) >> 2;
    uint8_t mask = 0xFF;
    if (magnitude < 0) {
        magnitude = -magnitude;
        mask = 0x7F;
    }
    if (magnitude > kMuLawClip) magnitude = kMuLawClip;
    magnitude += kMuLawBias;
    const int segment = Segment(magnitude, kMuLawSegmentEnds);
    if (segment >= 8) return static_cast<uint8_t>(0x7F ^ mask);
    const int code = (segment << 4) | ((magnitude >> (segment + 1)) & 0x0F);
    return static_cast<uint8_t>(code ^ mask);
}

int16_t MuLawToLinear(uint8_t code) {
    code = static_cast<uint8_t>(~code);
    constexpr int kBias = kMuLawBias << 2;
    int value = ((code & 0x0F) << 3) + kBias;
    value <<= (code & 0x70) >> 4;
    return static_cast<int16_t>((code & 0x80) ? kBias - value : value - kBias);
}

const uint8_t* ALawEncodeTable() {
    static const auto table = Tabulate<uint8_t, 65536>(
        [](size_t i) { return LinearToALaw(static_cast<int16_t>(static_cast<uint16_t>(i))); });
    return table.data();
}

const int16_t* ALawDecodeTable() {
    static const auto table =
        Tabulate<int16_t, 256>([](size_t i) { return ALawToLinear(static_cast<uint8_t>(i)); });
    return table.data();
}

const uint8_t* MuLawEncodeTable() {
    static const auto table = Tabulate<uint8_t, 65536>(
        [](size_t i) { return LinearToMuLaw(static_cast<int16_t>(static_cast<uint16_t>(i))); });
    return table.data();
}

const int16_t* MuLawDecodeTable() {
    static const auto table =
        Tabulate<int16_t, 256>([](size_t i) { return MuLawToLinear(static_cast<uint8_t>(i)); });
    return table.data();
}

}  // namespace audio::codec::g711
