#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "audio/mp3/FrameHeader.h"
#include "audio/mp3/Layer3Decoder.h"

// Frames no encoder writes: every header the reader accepts, side information of random bits
// with the fields that bound the decoder's reads pushed to their extremes (big_values beyond
// the granule, part2_3_length beyond the frame, main_data_begin before the first frame, the
// Huffman tables that do not exist, every block type and scalefactor coding), and main data
// of random bytes or of all ones. The decoder must give finite samples for every frame and
// never read or write outside its buffers (the sanitizers watch).
namespace {

using audio::mp3::FrameHeader;
using audio::mp3::Layer3Decoder;

// Writes bits into a byte buffer, the first bit highest.
class BitWriter {
  public:
    explicit BitWriter(std::vector<uint8_t>& bytes, size_t bit) : m_bytes(bytes), m_bit(bit) {}
    void Put(uint32_t value, int count) {
        for (int i = count - 1; i >= 0; --i, ++m_bit) {
            const auto mask = static_cast<uint8_t>(0x80 >> (m_bit % 8));
            if ((value >> i) & 1) {
                m_bytes[m_bit / 8] = static_cast<uint8_t>(m_bytes[m_bit / 8] | mask);
            } else {
                m_bytes[m_bit / 8] = static_cast<uint8_t>(m_bytes[m_bit / 8] & ~mask);
            }
        }
    }

  private:
    std::vector<uint8_t>& m_bytes;
    size_t m_bit;
};

// Some fields set to an extreme in place of their random bits.
void PushFieldsToExtremes(const FrameHeader& header, std::vector<uint8_t>& frame,
                          std::mt19937& random) {
    const size_t sideStart = 8 * (4 + (header.hasCrc ? 2 : 0));
    BitWriter bits(frame, sideStart);
    const bool mpeg1 = header.IsMpeg1();
    const int channels = header.Channels();
    auto coin = [&] { return random() % 3 == 0; };
    // main_data_begin: the furthest back it can point.
    if (coin()) bits.Put(mpeg1 ? 511 : 255, mpeg1 ? 9 : 8);
    size_t start = sideStart + (mpeg1 ? (channels == 1 ? 18 : 20) : (channels == 1 ? 9 : 10));
    for (int gr = 0; gr < header.Granules(); ++gr) {
        for (int ch = 0; ch < channels; ++ch) {
            BitWriter field(frame, start);
            field.Put(coin() ? 4095 : static_cast<uint32_t>(random() % 4096), 12);  // part2_3
            field.Put(coin() ? 288 + static_cast<uint32_t>(random() % 224)
                             : static_cast<uint32_t>(random() % 289),
                      9);                                                        // big_values
            field.Put(coin() ? 255 : static_cast<uint32_t>(random() % 256), 8);  // global gain
            field.Put(static_cast<uint32_t>(random()), mpeg1 ? 4 : 9);  // scalefac_compress
            field.Put(random() % 2, 1);                                 // window switching
            // The rest of the granule's fields keep their random bits; a table select of 4 or
            // 14 now and then.
            if (coin()) field.Put(random() % 2 ? 4 : 14, 5);
            start += mpeg1 ? 59 : 63;
        }
    }
}

TEST(Mp3Hostile, RandomAndExtremeFramesGiveFiniteSamples) {
    std::mt19937 random(1234);
    std::vector<float> out(Layer3Decoder::kMaxFrameSamples);
    int frames = 0;
    for (int stream = 0; stream < 60; ++stream) {
        Layer3Decoder decoder;
        // One header per stream: version, rate, bit rate, channel mode and mode extension.
        uint8_t head[4] = {0xFF, 0, 0, 0};
        FrameHeader header;
        do {
            const uint32_t bits = random();
            head[1] = static_cast<uint8_t>(0xE2 | ((bits & 3) << 3) | ((bits >> 2) & 1));
            head[2] = static_cast<uint8_t>((bits >> 3) & 0xFE);
            head[3] = static_cast<uint8_t>(bits >> 11);
        } while (!audio::mp3::ParseFrameHeader(head, header));
        for (int i = 0; i < 40; ++i, ++frames) {
            head[2] = static_cast<uint8_t>((head[2] & 0xFD) | ((random() & 1) << 1));  // padding
            FrameHeader current;
            ASSERT_TRUE(audio::mp3::ParseFrameHeader(head, current));
            std::vector<uint8_t> frame(static_cast<size_t>(current.FrameBytes()));
            const bool ones = random() % 5 == 0;
            for (uint8_t& byte : frame) byte = ones ? 0xFF : static_cast<uint8_t>(random());
            std::copy(head, head + 4, frame.begin());
            PushFieldsToExtremes(current, frame, random);
            decoder.DecodeFrame(current, frame.data(), out.data());
            const int samples = current.SamplesPerFrame() * current.Channels();
            for (int s = 0; s < samples; ++s) {
                ASSERT_TRUE(std::isfinite(out[static_cast<size_t>(s)]))
                    << "stream " << stream << ", frame " << i << ", sample " << s;
            }
        }
    }
    EXPECT_EQ(frames, 2400);
}

}  // namespace
