#include <gtest/gtest.h>

#include <cstdint>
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

constexpr int kRejected = -1;

struct MalformedCase {
    const char* name;
    std::string bytes;
    int length;  // frames of a source that opens, or kRejected
};

std::string Fmt(uint16_t channels, uint32_t rate, uint16_t bits = 16) {
    return wb::Chunk("fmt ", wb::FormatRecord(1, channels, rate, bits));
}

std::string Data(size_t frames) {
    return wb::Chunk("data", std::string(frames * 2, '\x10'));
}

std::string Wave(const std::string& chunks) {
    return wb::Riff("WAVE", chunks);
}

std::vector<MalformedCase> Cases() {
    const std::string good = Fmt(1, 8000) + Data(4);
    const std::string record = wb::FormatRecord(1, 1, 8000, 16);
    return {
        {"empty file", "", kRejected},
        {"shorter than a RIFF header", "RIFF" + wb::Le32(4) + "WAV", kRejected},
        {"no RIFF, size too small to skip", "RIFX" + wb::Le32(4) + "WAVE" + good, kRejected},
        {"no RIFF, size odd 3", "junk" + wb::Le32(3) + "WAVE" + good, kRejected},
        {"RIFF of another form only", wb::Riff("AVI ", good), kRejected},
        {"leading chunk of absurd size", "junk" + wb::Le32(0xFFFFFFFF) + "WAVE" + Wave(good),
         kRejected},
        {"no fmt", Wave(Data(4)), kRejected},
        {"data before fmt", Wave(Data(4) + Fmt(1, 8000)), kRejected},
        {"no data", Wave(Fmt(1, 8000)), kRejected},
        {"fmt of 13 bytes", Wave(wb::Chunk("fmt ", record.substr(0, 13)) + Data(4)), kRejected},
        {"fmt of 14 bytes (no bit size: 8-bit)",
         Wave(wb::Chunk("fmt ", record.substr(0, 14)) + Data(4)), 8},
        {"fmt of 8192 bytes", Wave(wb::Chunk("fmt ", record + std::string(8176, '\0')) + Data(4)),
         4},
        {"fmt of 8193 bytes", Wave(wb::Chunk("fmt ", record + std::string(8177, '\0')) + Data(4)),
         kRejected},
        {"fmt of absurd size", Wave("fmt " + wb::Le32(0xFFFFFFF0) + record + Data(4)), kRejected},
        {"fmt cut short by the end of file", Wave("fmt " + wb::Le32(16) + record.substr(0, 10)),
         kRejected},
        {"no channels", Wave(Fmt(0, 8000) + Data(4)), kRejected},
        {"256 channels", Wave(Fmt(256, 8000) + Data(4)), kRejected},
        {"255 channels", Wave(Fmt(255, 8000) + Data(255 * 2)), 2},
        {"rate 0", Wave(Fmt(1, 0) + Data(4)), kRejected},
        {"rate 192001", Wave(Fmt(1, 192001) + Data(4)), kRejected},
        {"rate 192000", Wave(Fmt(1, 192000) + Data(4)), 4},
        {"chunk header cut off before fmt", Wave("LIS"), kRejected},
        {"chunk header cut off before data", Wave(Fmt(1, 8000) + "dat" + wb::Le16(0)), kRejected},
        {"chunk before fmt running past the end", Wave("junk" + wb::Le32(0x7FFFFFFE) + good),
         kRejected},
        {"chunk size read as negative", Wave("junk" + wb::Le32(0x80000000) + good), kRejected},
        {"data running past the end",
         Wave(Fmt(1, 8000) + "data" + wb::Le32(1000000) + std::string(100, '\x10')), 50},
        {"data with a cut frame",
         Wave(Fmt(2, 8000) + "data" + wb::Le32(11) + std::string(11, '\x10')), 2},
        {"data size of 4 GB", Wave(Fmt(1, 8000) + "data" + wb::Le32(0xFFFFFFFF) + "\x10\x10\x10"),
         1},
    };
}

class WaveMalformedTest : public testing::Test {
  protected:
    AudioSourcePtr OpenBytes(const std::string& bytes) {
        WriteFile(m_path, bytes);
        return audio::OpenWaveSource(m_path);
    }

    TestFolder m_folder;
    std::string m_path = m_folder.Path("bad.wav");
};

TEST_F(WaveMalformedTest, DamagedFilesGiveNoSourceOrOnlyTheRealData) {
    for (const auto& c : Cases()) {
        SCOPED_TRACE(c.name);
        const AudioSourcePtr source = OpenBytes(c.bytes);
        if (c.length == kRejected) {
            EXPECT_EQ(source, nullptr);
            continue;
        }
        ASSERT_NE(source, nullptr);
        ASSERT_EQ(source->GetLength(), c.length);
        // Reading across the end gives the real samples and then silence.
        const int channels = source->Channels();
        std::vector<Sample> samples(static_cast<size_t>((c.length + 8) * channels), 99);
        source->Read(samples.data(), c.length + 8);
        const int bits8 = source->FullScale() == 0x3F800 ? 1 : 0;
        const Sample real = bits8 ? (0x10 - 128) * 2048 : 0x1010 * 16;
        for (size_t i = 0; i < samples.size(); ++i) {
            ASSERT_EQ(samples[i], i < static_cast<size_t>(c.length * channels) ? real : 0) << i;
        }
    }
}

TEST_F(WaveMalformedTest, MissingFileGivesNoSource) {
    EXPECT_EQ(audio::OpenWaveSource(m_folder.Path("missing.wav")), nullptr);
    EXPECT_EQ(audio::OpenWaveSource(m_folder.Path()), nullptr);
}

// A file cut at any byte either has no complete header yet or reads the frames it holds.
TEST_F(WaveMalformedTest, FileCutAtAnyByte) {
    const std::string full = wb::PcmWave(2, 8000, 16, wb::Pcm16({1, 2, 3, 4, 5, 6}));
    for (size_t cut = 0; cut <= full.size(); ++cut) {
        SCOPED_TRACE(cut);
        const AudioSourcePtr source = OpenBytes(full.substr(0, cut));
        if (cut < 44) {
            EXPECT_EQ(source, nullptr);
            continue;
        }
        ASSERT_NE(source, nullptr);
        EXPECT_EQ(source->GetLength(), static_cast<int32_t>((cut - 44) / 4));
    }
}

// Any single damaged header byte must leave a file that is refused or reads safely.
TEST_F(WaveMalformedTest, DamagedHeaderBytesNeverReadOutsideTheFile) {
    const std::string full = wb::PcmWave(1, 8000, 16, wb::Pcm16({1, 2, 3, 4}));
    for (size_t at = 0; at < 44; ++at) {
        for (const char value : {'\0', '\x01', '\x7F', '\x80', '\xFF'}) {
            SCOPED_TRACE(testing::Message() << "byte " << at << " = " << int(value));
            std::string bytes = full;
            bytes[at] = value;
            const AudioSourcePtr source = OpenBytes(bytes);
            if (!source) continue;
            const int32_t length = source->GetLength();
            // The data can never be more than the file holds behind a complete header.
            EXPECT_LE(int64_t{length} * source->Channels(), 8);
            std::vector<Sample> samples(static_cast<size_t>(16 * source->Channels()));
            source->Read(samples.data(), 16);
            EXPECT_EQ(source->GetPosition(), 16);
        }
    }
}

}  // namespace
