#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "CodecTestFiles.h"
#include "WaveBytes.h"
#include "audio/AcmWaveSink.h"
#include "audio/AcmWaveSource.h"
#include "audio/WaveFile.h"
#include "audio/codec/CodecRegistry.h"
#include "audio/codec/FormatTags.h"
#include "support/FileSizeLimit.h"
#include "support/SpeechSignal.h"
#include "support/TestFolder.h"

namespace {

using namespace audio::codec;
using audio::AudioSourcePtr;
using audio::Sample;
using audio::WaveFormat;
using codec_files::DecodeFile;
using codec_files::FindFormat;
using codec_files::WriteCompressed;
using testing_support::ReadFile;
using testing_support::SpeechLike;
using testing_support::TestFolder;
using wave_bytes::ReadLe32;

class AcmWaveTest : public testing::Test {
  protected:
    TestFolder m_folder;
    std::string m_path = m_folder.Path("compressed.wav");
};

// The file layout: the record as chosen with its extra bytes, no "fact" chunk, the data right
// after the data chunk header, and sizes that add up.
TEST_F(AcmWaveTest, FileLayoutCarriesTheRecordAndTheDataSize) {
    const struct {
        WaveFormat format;
        uint32_t dataTagAt;
    } cases[] = {
        {FindFormat(kTagGsm610, 8000, 1), 40},     {FindFormat(kTagImaAdpcm, 22050, 2), 40},
        {FindFormat(kTagMsAdpcm, 8000, 1), 70},    {FindFormat(kTagALaw, 8000, 1), 38},
        {FindFormat(kTagMpegLayer3, 8000, 1), 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(FormatDisplayName(c.format));
        const std::vector<int16_t> speech =
            SpeechLike(4000 * c.format.channels, 8000, c.format.channels);
        ASSERT_TRUE(WriteCompressed(m_path, c.format, speech));
        const std::string file = ReadFile(m_path);
        const std::vector<uint8_t> record = audio::WaveFormatBytes(c.format);
        ASSERT_GT(file.size(), c.dataTagAt + 8);
        EXPECT_EQ(file.substr(0, 4), "RIFF");
        EXPECT_EQ(file.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(ReadLe32(file, 16), record.size());
        EXPECT_EQ(file.substr(20, record.size()), std::string(record.begin(), record.end()));
        EXPECT_EQ(file.substr(c.dataTagAt, 4), "data");
        const uint32_t data = ReadLe32(file, c.dataTagAt + 4);
        EXPECT_EQ(file.size(), c.dataTagAt + 8 + data);
        EXPECT_EQ(ReadLe32(file, 4), c.format.extra.size() + data + 38);
        EXPECT_EQ(file.find("fact"), std::string::npos);
    }
}

// Seeking anywhere, inside a block too, then reading gives the frames a read from the start
// gives there: exactly, but for GSM, whose decoder remembers earlier blocks; there it stays
// within 48 steps of 16 bits (restarting right at the block, it was off by 5336 steps).
// Before 0 and past the end is silence.
TEST_F(AcmWaveTest, SeekIsExactInsideBlocks) {
    const struct {
        WaveFormat format;
        Sample tolerance;
    } cases[] = {
        {FindFormat(kTagGsm610, 8000, 1), 48 * 16}, {FindFormat(kTagImaAdpcm, 8000, 1), 0},
        {FindFormat(kTagImaAdpcm, 44100, 2), 0},    {FindFormat(kTagMsAdpcm, 11025, 1), 0},
        {FindFormat(kTagMsAdpcm, 22050, 2), 0},     {FindFormat(kTagMuLaw, 8000, 2), 0},
    };
    for (const auto& [format, tolerance] : cases) {
        SCOPED_TRACE(FormatDisplayName(format));
        const int channels = format.channels;
        ASSERT_TRUE(WriteCompressed(m_path, format, SpeechLike(30000, 8000, channels)));
        const std::vector<int16_t> whole = DecodeFile(m_path);
        const AudioSourcePtr source = audio::OpenWaveSource(m_path);
        ASSERT_TRUE(source && source->IsValid());
        const int32_t length = source->GetLength();
        ASSERT_EQ(static_cast<size_t>(length) * channels, whole.size());
        for (int32_t at : {0, 1, 319, 321, 504, 506, 1000, 12345, length - 700, length - 1, length,
                           length + 50, -37}) {
            SCOPED_TRACE(at);
            source->Seek(at);
            std::vector<Sample> got(700 * static_cast<size_t>(channels));
            source->Read(got.data(), 700);
            EXPECT_EQ(source->GetPosition(), at + 700);
            for (int i = 0; i < 700 * channels; ++i) {
                const int64_t index = int64_t{at} * channels + i;
                const Sample expected = index >= 0 && index < static_cast<int64_t>(whole.size())
                                            ? whole[index] * 16
                                            : 0;
                ASSERT_NEAR(got[static_cast<size_t>(i)], expected, tolerance) << "sample " << i;
            }
        }
    }
}

// The length is exact from the start: the frames of the whole blocks, or of the whole part of
// a cut last block, and never more than the file holds whatever the header claims.
TEST_F(AcmWaveTest, LengthIsKnownFromTheStart) {
    const WaveFormat ima = FindFormat(kTagImaAdpcm, 8000, 1);  // 256 bytes, 505 frames
    ASSERT_TRUE(WriteCompressed(m_path, ima, SpeechLike(505 * 10, 8000)));
    EXPECT_EQ(audio::OpenWaveSource(m_path)->GetLength(), 505 * 10);

    // Cut inside the last block: its header and 5 whole groups of 8 remain.
    std::string file = ReadFile(m_path);
    file.resize(file.size() - 256 + 4 + 4 * 5 + 3);
    testing_support::WriteFile(m_path, file);
    const AudioSourcePtr cut = audio::OpenWaveSource(m_path);
    EXPECT_EQ(cut->GetLength(), 505 * 9 + 41);
    std::vector<Sample> samples(10000, 7);
    cut->Read(samples.data(), 10000);
    EXPECT_EQ(cut->GetLength(), 505 * 9 + 41);
    EXPECT_NE(samples[505 * 9 + 40], 7);
    for (size_t i = 505 * 9 + 41; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0) << i;
}

TEST_F(AcmWaveTest, SinkCountsFramesAndReplacesAnOldFile) {
    testing_support::WriteFile(m_path, std::string(100000, 'x'));
    const WaveFormat gsm = FindFormat(kTagGsm610, 8000, 1);
    {
        const audio::AudioSinkPtr sink = audio::CreateSinkForFormat(m_path, gsm);
        ASSERT_TRUE(sink->IsValid());
        const std::vector<Sample> samples = codec_files::ToInternal(SpeechLike(1000, 8000));
        sink->Write(samples.data(), 1000);
        sink->Write(samples.data(), 0);
        EXPECT_EQ(sink->FramesWritten(), 1000u);
        sink->Truncate(10);  // does nothing on a compressed file
        EXPECT_EQ(sink->FramesWritten(), 1000u);
    }
    // 1000 frames: three whole blocks and a fourth filled up with silence.
    EXPECT_EQ(ReadFile(m_path).size(), 48u + 4 * 65);
    EXPECT_EQ(audio::OpenWaveSource(m_path)->GetLength(), 4 * 320);
}

// A full disk: the write that does not fit fails, nothing more is stored, Finish says so,
// and the file still reads as the whole blocks it holds.
TEST_F(AcmWaveTest, AFullDiskFailsTheWriteAndFinishSaysSo) {
    struct Report {
        bool failedEarly;
        bool finished;
        bool writeAfterFinishFails;
        int error;
    };
    Report report{};
    const WaveFormat ima = FindFormat(kTagImaAdpcm, 8000, 1);
    ASSERT_TRUE(testing_support::RunWithFileSizeLimit<Report>(
        60 + 256 * 20,
        [&] {
            const audio::AudioSinkPtr sink = audio::CreateSinkForFormat(m_path, ima);
            const std::vector<Sample> speech = codec_files::ToInternal(SpeechLike(8000, 8000));
            sink->Write(speech.data(), 8000);  // 15 blocks
            const bool failedEarly = sink->WriteFailed();
            sink->Write(speech.data(), 8000);  // 16 more do not fit
            const bool finished = sink->Finish();
            sink->Write(speech.data(), 10);
            return Report{failedEarly, finished, sink->WriteFailed(), sink->Error()};
        },
        report));
    EXPECT_FALSE(report.failedEarly);
    EXPECT_FALSE(report.finished);
    EXPECT_TRUE(report.writeAfterFinishFails);
    EXPECT_EQ(report.error, EFBIG);
    const AudioSourcePtr source = audio::OpenWaveSource(m_path);
    ASSERT_TRUE(source && source->IsValid());
    EXPECT_EQ(source->GetLength() % 505, 0);
    EXPECT_GE(source->GetLength(), 505 * 15);
    EXPECT_LE(source->GetLength(), 505 * 20);
}

TEST_F(AcmWaveTest, FormatsWithoutCodecGiveInvalidStreamsWithReasons) {
    // A sink for a format nothing encodes makes no file.
    WaveFormat truespeech = FindFormat(kTagGsm610, 8000, 1);
    truespeech.formatTag = 0x22;
    const audio::AudioSinkPtr sink = audio::CreateSinkForFormat(m_path, truespeech);
    EXPECT_FALSE(sink->IsValid());
    EXPECT_EQ(static_cast<audio::AcmWaveSink&>(*sink).Refusal(), "no codec for Format 0x0022");
    sink->Write(nullptr, 0);
    EXPECT_FALSE(std::filesystem::exists(m_path));
}

}  // namespace
