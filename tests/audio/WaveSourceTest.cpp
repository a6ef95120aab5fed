#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "WaveBytes.h"
#include "audio/WaveFile.h"
#include "support/TestFolder.h"

namespace {

using audio::AudioSourcePtr;
using audio::Sample;
using testing_support::TestFolder;
using testing_support::WriteFile;
namespace wb = wave_bytes;

class WaveSourceTest : public testing::Test {
  protected:
    // A 16-bit file whose frame i holds i + 1 on channel 0 and -(i + 1) on channel 1.
    AudioSourcePtr OpenRamp(int channels, int frames) {
        std::vector<int> samples;
        for (int i = 0; i < frames; ++i) {
            samples.push_back(i + 1);
            if (channels == 2) samples.push_back(-(i + 1));
        }
        return OpenBytes(
            wb::PcmWave(static_cast<uint16_t>(channels), 8000, 16, wb::Pcm16(samples)));
    }

    AudioSourcePtr OpenBytes(const std::string& bytes) {
        const std::string path = m_folder.Path("f" + std::to_string(m_files++) + ".wav");
        WriteFile(path, bytes);
        return audio::OpenWaveSource(path);
    }

    static std::vector<Sample> Read(audio::AudioSource& source, int frames) {
        std::vector<Sample> samples(static_cast<size_t>(frames * source.Channels()), 12345);
        source.Read(samples.data(), frames);
        return samples;
    }

    // What a ramp file holds for frame `frame` (silence outside 0 … length - 1).
    static std::vector<Sample> RampFrame(int channels, int64_t frame, int length) {
        const bool inside = frame >= 0 && frame < length;
        const Sample value = inside ? static_cast<Sample>((frame + 1) * 16) : 0;
        if (channels == 1) return {value};
        return {value, -value};
    }

    TestFolder m_folder;
    int m_files = 0;
};

struct ReadCase {
    int channels;
    int32_t start;
    int frames;
};

// Every frame read must be the file's frame at that position, or silence outside the data.
TEST_F(WaveSourceTest, ReadsSilenceOutsideTheDataAndAdvancesByTheRequest) {
    constexpr int kLength = 1000;
    const ReadCase cases[] = {
        {1, -40, 100}, {2, -40, 100}, {1, -100, 100}, {1, -150, 100}, {1, 0, 100},
        {2, 950, 100}, {1, 999, 1},   {1, 1200, 100}, {2, -5, 8192},  {1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.channels << " ch, " << c.frames << " from " << c.start);
        const AudioSourcePtr source = OpenRamp(c.channels, kLength);
        ASSERT_TRUE(source && source->IsValid());
        source->Seek(c.start);
        const std::vector<Sample> got = Read(*source, c.frames);
        for (int i = 0; i < c.frames; ++i) {
            const auto expected = RampFrame(c.channels, int64_t{c.start} + i, kLength);
            const std::vector<Sample> frame(got.begin() + i * c.channels,
                                            got.begin() + (i + 1) * c.channels);
            ASSERT_EQ(frame, expected) << "frame " << i;
        }
        EXPECT_EQ(source->GetPosition(), c.start + c.frames);
        EXPECT_EQ(source->GetLength(), kLength);
    }
}

TEST_F(WaveSourceTest, ConsecutiveReadsContinueWhereTheLastEnded) {
    const AudioSourcePtr source = OpenRamp(1, 100);
    ASSERT_TRUE(source);
    source->Seek(-3);
    std::vector<Sample> all;
    for (int i = 0; i < 30; ++i) {
        const auto block = Read(*source, 4);
        all.insert(all.end(), block.begin(), block.end());
    }
    for (int i = 0; i < 120; ++i) ASSERT_EQ(all[i], RampFrame(1, i - 3, 100)[0]) << i;
}

// Reads hop through a file far larger than the read-ahead, as the speed filter does when
// winding: each must give the file's frames whether it lies inside what was read ahead,
// straddles its end or start, or lies wholly outside it.
TEST_F(WaveSourceTest, HoppingReadsGiveTheFileFramesAroundTheReadAhead) {
    constexpr int kLength = 100000;
    const auto value = [](int64_t frame) { return static_cast<int>(frame % 30011) - 15000; };
    std::vector<int> samples;
    for (int i = 0; i < kLength; ++i) samples.push_back(value(i));
    const AudioSourcePtr source = OpenBytes(wb::PcmWave(1, 8000, 16, wb::Pcm16(samples)));
    ASSERT_TRUE(source);

    const struct {
        const char* name;
        int32_t start;
        int frames;
        int step;  // from the start of one read to the start of the next
    } walks[] = {
        {"forward, skipping", 0, 200, 1600},
        {"backward, past the start", kLength - 200, 200, -1600},
        {"contiguous, uneven pieces", 32000, 333, 333},
        {"small steps back", 70000, 100, -150},
        {"whole blocks back and forth", 90000, 8192, -5000},
    };
    for (const auto& walk : walks) {
        SCOPED_TRACE(walk.name);
        int64_t at = walk.start;
        for (int n = 0; n < 200 && at > -walk.frames && at < kLength; ++n, at += walk.step) {
            source->Seek(static_cast<int32_t>(at));
            const std::vector<Sample> got = Read(*source, walk.frames);
            for (int i = 0; i < walk.frames; ++i) {
                const int64_t frame = at + i;
                const Sample expected = frame >= 0 && frame < kLength ? value(frame) * 16 : 0;
                ASSERT_EQ(got[i], expected) << "frame " << frame;
            }
        }
    }
}

// Little-endian IEEE numbers as a floating-point file stores them.
std::string Float32s(const std::vector<float>& values) {
    std::string data;
    for (float v : values) data += wb::Le32(std::bit_cast<uint32_t>(v));
    return data;
}

std::string Float64s(const std::vector<double>& values) {
    std::string data;
    for (double v : values) {
        const auto word = std::bit_cast<uint64_t>(v);
        data += wb::Le32(static_cast<uint32_t>(word)) + wb::Le32(static_cast<uint32_t>(word >> 32));
    }
    return data;
}

struct DecodeCase {
    const char* name;
    uint16_t bits;
    std::string data;  // one mono frame per sample
    std::vector<Sample> expected;
    uint32_t fullScale;
    uint16_t tag = 1;
};

TEST_F(WaveSourceTest, DecodesEachSampleSize) {
    const DecodeCase cases[] = {
        {"8-bit",
         8,
         std::string("\x00\x80\xFF\x81\x7F", 5),
         {-262144, 0, 260096, 2048, -2048},
         0x3F800},
        {"16-bit",
         16,
         wb::Pcm16({-32768, 32767, -1, 1, 0}),
         {-524288, 524272, -16, 16, 0},
         0x7FFF0},
        {"12-bit in 16", 12, wb::Pcm16({0x7FF0, -16}), {0x7FF0 * 16, -256}, 0x7FFF0},
        {"24-bit",
         24,
         std::string("\xFF\xFF\x7F"
                     "\x00\x00\x80"
                     "\x08\x00\x00"
                     "\x07\x00\x00"
                     "\xF8\xFF\xFF"
                     "\xF7\xFF\xFF",
                     18),
         {524288, -524288, 1, 0, 0, -1},
         0x7FFF0},
        {"32-bit",
         32,
         wb::Le32(0x7FFFFFFF) + wb::Le32(0x80000000) + wb::Le32(2048) + wb::Le32(2047) +
             wb::Le32(0xFFFFF800) + wb::Le32(0xFFFFF7FF),
         {524288, -524288, 1, 0, 0, -1},
         0x7FFF0},
        // 1.0 reads as a 16-bit 32768 would; beyond the 16-bit range the value is clipped.
        {"32-bit float",
         32,
         Float32s({0.5f, -1.0f, 1.0f, 1.5f, -3.0f, 0.000001f, -0.25f,
                   std::numeric_limits<float>::quiet_NaN()}),
         {262144, -524288, 524272, 524272, -524288, 1, -131072, 0},
         0x7FFF0,
         3},
        {"64-bit float",
         64,
         Float64s({0.25, -1.0, 2.0, -0.5, 1.0 / 524288, std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()}),
         {131072, -524288, 524272, -262144, 1, 524272, 0},
         0x7FFF0,
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioSourcePtr source =
            OpenBytes(wb::Riff("WAVE", wb::Chunk("fmt ", wb::FormatRecord(c.tag, 1, 8000, c.bits)) +
                                           wb::Chunk("data", c.data)));
        ASSERT_TRUE(source);
        EXPECT_EQ(source->FullScale(), c.fullScale);
        ASSERT_EQ(source->GetLength(), static_cast<int32_t>(c.expected.size()));
        EXPECT_EQ(Read(*source, source->GetLength()), c.expected);
    }
}

TEST_F(WaveSourceTest, LengthIsLimitedByWhatTheFileHolds) {
    // The header announces 10 minutes at 8000 Hz, the file holds 5 seconds.
    const std::string data(80000, '\x01');
    const std::string bytes = wb::Riff("WAVE", wb::Chunk("fmt ", wb::FormatRecord(1, 1, 8000, 16)) +
                                                   "data" + wb::Le32(9600000) + data);
    const AudioSourcePtr source = OpenBytes(bytes);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->GetLength(), 40000);
}

TEST_F(WaveSourceTest, ChunksAfterTheDataAreNotSound) {
    const std::string bytes = wb::Riff("WAVE", wb::Chunk("fmt ", wb::FormatRecord(1, 1, 8000, 16)) +
                                                   wb::Chunk("data", wb::Pcm16({1, 2, 3})) +
                                                   wb::Chunk("LIST", "INFOjunk"));
    const AudioSourcePtr source = OpenBytes(bytes);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->GetLength(), 3);
    source->Seek(2);
    EXPECT_EQ(Read(*source, 3), (std::vector<Sample>{48, 0, 0}));
}

TEST_F(WaveSourceTest, LayoutsThatStillOpen) {
    const std::string fmt = wb::Chunk("fmt ", wb::FormatRecord(1, 1, 8000, 16));
    const std::string data = wb::Chunk("data", wb::Pcm16({7, 8}));
    // A 19-byte format record with one extra byte, so a pad byte follows it.
    const std::string oddFmt =
        wb::Chunk("fmt ", wb::FormatRecord(1, 1, 8000, 16) + wb::Le16(1) + "x");
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"leading RIFF of another form",
         wb::Riff("AVI ", wb::Chunk("junk", "abc")) + wb::Riff("WAVE", fmt + data)},
        {"leading chunk that is no RIFF",
         wb::Chunk("LIST", "abcdef") + wb::Riff("WAVE", fmt + data)},
        {"odd chunk before fmt", wb::Riff("WAVE", wb::Chunk("junk", "abc") + fmt + data)},
        {"empty chunk before fmt", wb::Riff("WAVE", wb::Chunk("junk", "") + fmt + data)},
        {"chunks between fmt and data",
         wb::Riff("WAVE", fmt + wb::Chunk("fact", wb::Le32(2)) + wb::Chunk("odd ", "q") + data)},
        {"odd-sized format record", wb::Riff("WAVE", oddFmt + data)},
        {"RIFF size far too large", "RIFF" + wb::Le32(0xFFFFFFFF) + "WAVE" + fmt + data},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioSourcePtr source = OpenBytes(c.bytes);
        ASSERT_TRUE(source);
        ASSERT_EQ(source->GetLength(), 2);
        EXPECT_EQ(Read(*source, 2), (std::vector<Sample>{7 * 16, 8 * 16}));
    }
}

// The extensible form with a PCM or floating-point sub-format is read as the plain one;
// anything else needs a codec, and without one gives an invalid source, as do sample sizes no
// reader takes.
TEST_F(WaveSourceTest, FormatTagsDecideWhetherTheFileOpens) {
    const std::string pcmGuid =
        wb::Le32(1) + std::string("\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 12);
    const std::string floatGuid = wb::Le32(3) + pcmGuid.substr(4);
    const auto extensible = [](uint16_t bits, const std::string& guid) {
        return wb::FormatRecord(0xFFFE, 2, 8000, bits) + wb::Le16(22) + wb::Le16(bits) +
               wb::Le32(3) + guid;
    };
    const std::string pcm = wb::Pcm16({5, -5});
    const std::string floats = Float32s({5.0f / 32768, -5.0f / 32768});
    const struct {
        const char* name;
        std::string record;
        std::string data;
        bool opens;
    } cases[] = {
        {"extensible PCM", extensible(16, pcmGuid), pcm, true},
        {"extensible float", extensible(32, floatGuid), floats, true},
        {"float", wb::FormatRecord(3, 2, 8000, 32), floats, true},
        {"extensible cut short", extensible(16, pcmGuid).substr(0, 30), pcm, false},
        {"16-bit float", wb::FormatRecord(3, 2, 8000, 16), pcm, false},
        {"extensible float of 24 bits", extensible(24, floatGuid), pcm + pcm + pcm, false},
        {"64-bit PCM", wb::FormatRecord(1, 2, 8000, 64), floats + floats + floats + floats, false},
        {"ADPCM", wb::FormatRecord(2, 2, 8000, 4) + wb::Le16(0), pcm, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioSourcePtr source =
            OpenBytes(wb::Riff("WAVE", wb::Chunk("fmt ", c.record) + wb::Chunk("data", c.data)));
        ASSERT_NE(source, nullptr);
        ASSERT_EQ(source->IsValid(), c.opens);
        if (!c.opens) continue;
        EXPECT_EQ(source->Channels(), 2);
        ASSERT_EQ(source->GetLength(), 1);
        EXPECT_EQ(Read(*source, 1), (std::vector<Sample>{80, -80}));
    }
}

}  // namespace
