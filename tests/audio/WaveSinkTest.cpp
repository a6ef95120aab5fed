#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "WaveBytes.h"
#include "audio/WaveFile.h"
#include "support/FileSizeLimit.h"
#include "support/TestFolder.h"

namespace {

using audio::AudioSinkPtr;
using audio::AudioSourcePtr;
using audio::Sample;
using testing_support::ReadFile;
using testing_support::RunWithFileSizeLimit;
using testing_support::TestFolder;
using testing_support::WriteFile;
namespace wb = wave_bytes;

// The header a 16-bit mono 8000 Hz file of ours carries for a given data size.
std::string Header16Mono8000(uint32_t dataSize) {
    return "RIFF" + wb::Le32(dataSize + 38) + "WAVEfmt " + wb::Le32(18) + wb::Le16(1) +
           wb::Le16(1) + wb::Le32(8000) + wb::Le32(16000) + wb::Le16(2) + wb::Le16(16) +
           wb::Le16(0) + "data" + wb::Le32(dataSize);
}

// Internal samples that 16-bit files hold exactly: frame i of a recording tagged `tag`.
Sample Tone(int tag, int64_t i) {
    return static_cast<Sample>(((i * 37 + tag * 1000) % 4001 - 2000) * 16);
}

// What a child process saw of a sink.
struct SinkReport {
    bool writeFailed = false;
    uint32_t framesAfterWrites = 0;
    uint32_t framesAfterTruncate = 0;
};

class WaveSinkTest : public testing::Test {
  protected:
    static void WriteTone(audio::AudioSink& sink, int tag, int64_t from, int64_t frames) {
        std::vector<Sample> block(8000);
        while (frames > 0) {
            const int n = static_cast<int>(std::min<int64_t>(frames, 8000));
            for (int i = 0; i < n; ++i) block[i] = Tone(tag, from + i);
            sink.Write(block.data(), n);
            from += n;
            frames -= n;
        }
    }

    static std::vector<Sample> ReadAll(const std::string& path) {
        const AudioSourcePtr source = audio::OpenWaveSource(path);
        if (!source) return {};
        std::vector<Sample> samples(static_cast<size_t>(source->GetLength() * source->Channels()));
        source->Read(samples.data(), source->GetLength());
        return samples;
    }

    uint64_t FileSize() const { return std::filesystem::file_size(m_path); }
    std::string Header() const { return ReadFile(m_path).substr(0, 46); }

    TestFolder m_folder;
    std::string m_path = m_folder.Path("d.wav");
};

TEST_F(WaveSinkTest, HeaderAnnouncesMoreWhileOpenAndTheExactSizeAtTheEnd) {
    {
        const AudioSinkPtr sink = audio::CreateWaveSink(m_path, 8000, 0, 16, 1);
        ASSERT_TRUE(sink->IsValid());
        EXPECT_EQ(sink->FullScale(), 0x7FFF0u);
        EXPECT_EQ(Header(), Header16Mono8000(512000));
        EXPECT_EQ(FileSize(), 46u);
        WriteTone(*sink, 1, 0, 40000);
        EXPECT_EQ(Header(), Header16Mono8000(512000));  // not yet 16 seconds
        EXPECT_EQ(FileSize(), 46u + 80000);
    }
    EXPECT_EQ(Header(), Header16Mono8000(80000));
    const std::vector<Sample> samples = ReadAll(m_path);
    ASSERT_EQ(samples.size(), 40000u);
    for (int i = 0; i < 40000; ++i) ASSERT_EQ(samples[i], Tone(1, i)) << i;
}

TEST_F(WaveSinkTest, HeaderIsRefreshedOncePast16Seconds) {
    // Steps of one recording: frames written in this step, data size on disk afterwards.
    const struct {
        int64_t frames;
        uint32_t headerData;
    } steps[] = {
        {128000, 512000},                 // exactly 16 s: the countdown reaches 0, not below
        {1, (128001 + 256000) * 2},       // one frame more
        {127999, (128001 + 256000) * 2},  // the next refresh is 16 s after that one
        {1, (128001 + 256000) * 2},
        {1, (256002 + 256000) * 2},
        {8000 * 17, (392002 + 256000) * 2},  // a block that crosses the limit counts whole
    };
    const AudioSinkPtr sink = audio::CreateWaveSink(m_path, 8000, 0, 16, 1);
    int64_t written = 0;
    for (const auto& step : steps) {
        WriteTone(*sink, 0, written, step.frames);
        written += step.frames;
        SCOPED_TRACE(written);
        EXPECT_EQ(wb::ReadLe32(Header(), 42), step.headerData);
        EXPECT_EQ(wb::ReadLe32(Header(), 4), step.headerData + 38);
    }
}

// A recording cut off (the sink never destroyed) leaves a file that reads up to its last block.
TEST_F(WaveSinkTest, UnfinishedFileReadsUpToItsLastBlock) {
    const AudioSinkPtr sink = audio::CreateWaveSink(m_path, 8000, 0, 16, 1);
    WriteTone(*sink, 2, 0, 20 * 8000 + 123);
    const std::string copy = m_folder.Path("copy.wav");
    std::filesystem::copy_file(m_path, copy);
    const std::vector<Sample> samples = ReadAll(copy);
    ASSERT_EQ(samples.size(), 160123u);
    EXPECT_EQ(samples.back(), Tone(2, 160122));
}

TEST_F(WaveSinkTest, KeepFramesKeepsTheStartOfAnExistingRecording) {
    const struct {
        int64_t existingFrames;
        int64_t keep;
        int64_t keptFrames;  // frames counted as written before the first write
    } cases[] = {
        {24000, 8000, 8000},   {24000, 0, 0},      {24000, -5, 0},
        {24000, 24000, 24000}, {1000, 3000, 3000},  // shorter than kept: the gap is silence
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.existingFrames << " keep " << c.keep);
        { WriteTone(*audio::CreateWaveSink(m_path, 8000, 0, 16, 1), 3, 0, c.existingFrames); }
        const std::string before = ReadFile(m_path);
        {
            const AudioSinkPtr sink = audio::CreateWaveSink(m_path, 8000, c.keep, 16, 1);
            ASSERT_TRUE(sink->IsValid());
            EXPECT_EQ(sink->FramesWritten(), c.keptFrames);
            EXPECT_EQ(ReadFile(m_path), before) << "untouched until the first write";
            WriteTone(*sink, 4, c.keptFrames, 100);
            EXPECT_EQ(FileSize(), 46u + 2 * (c.keptFrames + 100));
            EXPECT_EQ(wb::ReadLe32(Header(), 42), (c.keptFrames + 256000) * 2);
        }
        const std::vector<Sample> samples = ReadAll(m_path);
        ASSERT_EQ(samples.size(), static_cast<size_t>(c.keptFrames + 100));
        for (int64_t i = 0; i < c.keptFrames + 100; ++i) {
            const Sample expected = i >= c.keptFrames      ? Tone(4, i)
                                    : i < c.existingFrames ? Tone(3, i)
                                                           : 0;
            ASSERT_EQ(samples[i], expected) << "frame " << i;
        }
    }
}

// A sink given an existing file changes it only once it is used: a recording that never got
// going (its device would not start) must not cut the dictation it was to continue.
TEST_F(WaveSinkTest, ExistingFileIsChangedOnlyByTheFirstWriteOrTruncate) {
    const struct {
        const char* name;
        int64_t keep;
        int64_t truncateTo;  // −1: released unused
        std::string expected;
    } cases[] = {
        {"released unused, keeping none", 0, -1, ""},
        {"released unused, keeping some", 300, -1, ""},
        {"released unused, keeping more than it holds", 5000, -1, ""},
        {"cut without writing", 300, 300, "cut"},
        {"cut short of the kept frames", 300, 120, "cut"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        { WriteTone(*audio::CreateWaveSink(m_path, 8000, 0, 16, 1), 8, 0, 1000); }
        const std::string before = ReadFile(m_path);
        {
            const AudioSinkPtr sink = audio::CreateWaveSink(m_path, 8000, c.keep, 16, 1);
            ASSERT_TRUE(sink->IsValid());
            if (c.truncateTo >= 0) sink->Truncate(c.truncateTo);
        }
        if (c.expected.empty()) {
            EXPECT_EQ(ReadFile(m_path), before);
            continue;
        }
        EXPECT_EQ(ReadFile(m_path), Header16Mono8000(static_cast<uint32_t>(2 * c.truncateTo)) +
                                        before.substr(46, static_cast<size_t>(2 * c.truncateTo)));
    }

    // A file that was empty (as a new one) holds nothing to keep: it gets its header at once
    // and is a valid empty recording when released unused.
    WriteFile(m_path, "");
    {
        const AudioSinkPtr sink = audio::CreateWaveSink(m_path, 8000, 0, 16, 1);
        EXPECT_EQ(ReadFile(m_path), Header16Mono8000(512000));
    }
    EXPECT_EQ(ReadFile(m_path), Header16Mono8000(0));
}

TEST_F(WaveSinkTest, TruncateOnlyShortens) {
    const struct {
        int64_t to;
        uint32_t frames;
        uint32_t headerData;
    } cases[] = {
        {2000, 1000, 512000},  // ignored: the header is not even rewritten
        {1000, 1000, (1000 + 256000) * 2},
        {400, 400, (400 + 256000) * 2},
        {0, 0, 512000},
        {-5, 0, 512000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        {
            const AudioSinkPtr sink = audio::CreateWaveSink(m_path, 8000, 0, 16, 1);
            WriteTone(*sink, 5, 0, 1000);
            sink->Truncate(c.to);
            EXPECT_EQ(sink->FramesWritten(), c.frames);
            EXPECT_EQ(FileSize(), 46u + 2 * c.frames);
            EXPECT_EQ(wb::ReadLe32(Header(), 42), c.headerData);
            WriteTone(*sink, 6, c.frames, 10);  // recording goes on at the cut
        }
        const std::vector<Sample> samples = ReadAll(m_path);
        ASSERT_EQ(samples.size(), c.frames + 10u);
        for (uint32_t i = 0; i < c.frames + 10; ++i) {
            ASSERT_EQ(samples[i], i < c.frames ? Tone(5, i) : Tone(6, i)) << i;
        }
    }
}

// Writes beyond the limit really fail; the file then holds the blocks written before, and its
// header says so.
TEST_F(WaveSinkTest, FailedWriteIsStickyAndTheFileDescribesOnlyWhatWasWritten) {
    const struct {
        const char* name;
        int64_t existingFrames;  // 0: a new file
        int64_t keep;
        int64_t truncateTo;  // −1: none
        uint32_t framesAfterWrites;
        uint32_t framesAfterTruncate;
    } cases[] = {
        // The limit lets 10000 frames and a bit through: blocks of 4000 fail at the third.
        {"disk full while writing", 0, 0, -1, 8000, 8000},
        {"then cut", 0, 0, 6000, 8000, 6000},
        {"then a cut that would lengthen", 0, 0, 9000, 8000, 8000},
        // Keeping 20000 frames of a file of 1000 cannot lengthen the file that far.
        {"kept frames beyond the limit", 1000, 20000, 19000, 1000, 1000},
    };
    constexpr uint64_t kLimitBytes = 46 + 2 * 10000 + 50;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_path);
        if (c.existingFrames > 0) {
            WriteTone(*audio::CreateWaveSink(m_path, 8000, 0, 16, 1), 3, 0, c.existingFrames);
        }
        SinkReport report;
        ASSERT_TRUE(RunWithFileSizeLimit<SinkReport>(
            kLimitBytes,
            [&] {
                SinkReport seen;
                const AudioSinkPtr sink = audio::CreateWaveSink(m_path, 8000, c.keep, 16, 1);
                if (!sink->IsValid()) return seen;
                for (int i = 0; i < 4; ++i) WriteTone(*sink, 4, sink->FramesWritten(), 4000);
                seen.writeFailed = sink->WriteFailed();
                seen.framesAfterWrites = sink->FramesWritten();
                if (c.truncateTo >= 0) sink->Truncate(c.truncateTo);
                seen.framesAfterTruncate = sink->FramesWritten();
                return seen;
            },
            report));
        EXPECT_TRUE(report.writeFailed);
        EXPECT_EQ(report.framesAfterWrites, c.framesAfterWrites);
        EXPECT_EQ(report.framesAfterTruncate, c.framesAfterTruncate);

        const uint32_t frames = c.framesAfterTruncate;
        EXPECT_EQ(FileSize(), 46u + 2 * frames);
        EXPECT_EQ(Header(), Header16Mono8000(2 * frames));
        const std::vector<Sample> samples = ReadAll(m_path);
        ASSERT_EQ(samples.size(), frames);
        for (uint32_t i = 0; i < frames; ++i)
            ASSERT_EQ(samples[i], c.existingFrames > 0 ? Tone(3, i) : Tone(4, i)) << i;
    }
}

// Finish says whether the file holds everything written, with its final header; after it the
// file is closed and takes nothing more.
TEST_F(WaveSinkTest, FinishReportsWhetherTheFileIsWhole) {
    struct Case {
        const char* name;
        uint64_t limitBytes;  // for the file while finishing; 0: none
        bool failWrite;       // a write fails first (the disk fills up)
        bool stored;
    };
    const Case cases[] = {
        {"an ordinary file", 0, false, true},
        {"final header refused", 10, false, false},
        {"a write failed before", 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_path);
        const AudioSinkPtr sink = audio::CreateWaveSink(m_path, 8000, 0, 16, 1);
        WriteTone(*sink, 1, 0, 1000);
        bool stored = false;
        // The child shares the open file; the limit holds only there.
        ASSERT_TRUE(RunWithFileSizeLimit<bool>(
            c.limitBytes > 0 ? c.limitBytes : (c.failWrite ? 46 + 2000 + 10 : 1 << 30),
            [&] {
                if (c.failWrite) WriteTone(*sink, 1, 1000, 1000);
                return sink->Finish();
            },
            stored));
        EXPECT_EQ(stored, c.stored);
    }

    std::filesystem::remove(m_path);
    const AudioSinkPtr sink = audio::CreateWaveSink(m_path, 8000, 0, 16, 1);
    WriteTone(*sink, 1, 0, 1000);
    ASSERT_TRUE(sink->Finish());
    EXPECT_EQ(Header(), Header16Mono8000(2000));
    EXPECT_TRUE(sink->Finish()) << "asked again, the same answer";
    WriteTone(*sink, 1, 1000, 1000);
    EXPECT_TRUE(sink->WriteFailed()) << "a finished file takes nothing more";
    EXPECT_EQ(sink->FramesWritten(), 1000u);
    EXPECT_EQ(FileSize(), 46u + 2000);

    const AudioSinkPtr nowhere = audio::CreateWaveSink(m_folder.Path("none/d.wav"), 8000, 0, 16, 1);
    EXPECT_FALSE(nowhere->Finish()) << "a sink that could not be set up stored nothing";
}

struct EncodeCase {
    int bits;  // as asked of the factory
    std::vector<Sample> samples;
    std::string bytes;
    uint16_t fileBits;
    uint32_t fullScale;
};

TEST_F(WaveSinkTest, EncodesEachSampleSize) {
    const EncodeCase cases[] = {
        {8,
         {0, 1023, 1024, -1024, -1025, 260096, -262144},
         std::string("\x80\x80\x81\x80\x7F\xFF\x00", 7),
         8,
         0x3F800},
        {4, {2048}, "\x81", 8, 0x3F800},
        {16,
         {0, 7, 8, -8, -9, 524272, -524288},
         wb::Pcm16({0, 0, 1, 0, -1, 32767, -32768}),
         16,
         0x7FFF0},
        {12, {16}, wb::Pcm16({1}), 16, 0x7FFF0},
        {32,
         {1, -1, 524272},
         wb::Le32(0x1000) + wb::Le32(0xFFFFF000) + wb::Le32(0x7FFF0000),
         32,
         0x7FFF0},
        {24, {1}, wb::Le32(0x1000), 32, 0x7FFF0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        {
            const AudioSinkPtr sink = audio::CreateWaveSink(m_path, 11025, 0, c.bits, 1);
            EXPECT_EQ(sink->FullScale(), c.fullScale);
            sink->Write(c.samples.data(), static_cast<int>(c.samples.size()));
        }
        const std::string file = ReadFile(m_path);
        const uint32_t bytesPerSample = c.fileBits / 8;
        EXPECT_EQ(file.substr(20, 16), wb::FormatRecord(1, 1, 11025, c.fileBits));
        EXPECT_EQ(wb::ReadLe32(file, 42), c.samples.size() * bytesPerSample);
        EXPECT_EQ(file.substr(46), c.bytes);
    }
}

// Samples a file format holds exactly come back unchanged, channel order included.
TEST_F(WaveSinkTest, WrittenSamplesReadBackUnchanged) {
    for (const int bits : {8, 16, 32}) {
        for (const int channels : {1, 2}) {
            SCOPED_TRACE(testing::Message() << bits << " bits, " << channels << " ch");
            // 256 steps from the most negative sample to full scale.
            const Sample step = bits == 8 ? 2048 : 16 * 257;
            const Sample low = bits == 8 ? -262144 : -524288;
            std::vector<Sample> samples;
            for (int i = 0; i < 9000 * channels; ++i) samples.push_back(low + (i * 7 % 256) * step);
            {
                const AudioSinkPtr sink = audio::CreateWaveSink(m_path, 22050, 0, bits, channels);
                sink->Write(samples.data(), 9000);
            }
            const AudioSourcePtr source = audio::OpenWaveSource(m_path);
            ASSERT_TRUE(source);
            EXPECT_EQ(source->SampleRate(), 22050u);
            EXPECT_EQ(source->Channels(), channels);
            EXPECT_EQ(ReadAll(m_path), samples);
        }
    }
}

TEST_F(WaveSinkTest, SinkThatCannotBeSetUpOnlyCountsFrames) {
    const struct {
        const char* name;
        std::string path;
        uint32_t rate;
        int channels;
    } cases[] = {
        {"missing folder", m_folder.Path("missing/d.wav"), 8000, 1},
        {"a folder", m_folder.Path(), 8000, 1},
        {"no channels", m_folder.Path("c0.wav"), 8000, 0},
        {"too many channels", m_folder.Path("c256.wav"), 8000, 256},
        {"no rate", m_folder.Path("r0.wav"), 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioSinkPtr sink = audio::CreateWaveSink(c.path, c.rate, 10, 16, c.channels);
        ASSERT_NE(sink, nullptr);
        EXPECT_FALSE(sink->IsValid());
        const std::vector<Sample> block(512, 16);
        sink->Write(block.data(), 256);
        EXPECT_EQ(sink->FramesWritten(), 266u);
        sink->Truncate(100);
        EXPECT_EQ(sink->FramesWritten(), 100u);
        EXPECT_FALSE(std::filesystem::is_regular_file(c.path));
    }
}

TEST_F(WaveSinkTest, ReaderFollowsAFileThatIsStillBeingWritten) {
    const AudioSinkPtr sink = audio::CreateWaveSink(m_path, 8000, 0, 16, 1);
    WriteTone(*sink, 7, 0, 8000);
    const AudioSourcePtr source = audio::OpenWaveSource(m_path);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->GetLength(), 8000);

    std::vector<Sample> block(10000);
    source->Read(block.data(), 10000);  // 2000 frames past the end
    EXPECT_EQ(block[7999], Tone(7, 7999));
    EXPECT_EQ(block[8000], 0);
    EXPECT_EQ(source->GetPosition(), 10000);

    WriteTone(*sink, 7, 8000, 4000);
    // A read alone finds the new frames: those at the position, the file's frames 10000 ….
    source->Read(block.data(), 2500);
    for (int i = 0; i < 2000; ++i) ASSERT_EQ(block[i], Tone(7, 10000 + i)) << i;
    EXPECT_EQ(block[2000], 0);
    EXPECT_EQ(source->GetLength(), 12000);

    WriteTone(*sink, 7, 12000, 100);
    EXPECT_EQ(source->GetLength(), 12100);  // the position is past the length: look again

    source->Seek(100);
    source->Read(block.data(), 1);
    EXPECT_EQ(block[0], Tone(7, 100));
}

// The reader keeps what it read ahead; what the writer changed behind it must still be seen
// once the reader reaches the end it knew.
TEST_F(WaveSinkTest, ReaderCatchingUpSeesWhatChangedBehindItsReadAhead) {
    const AudioSinkPtr sink = audio::CreateWaveSink(m_path, 8000, 0, 16, 1);
    WriteTone(*sink, 1, 0, 8000);
    const AudioSourcePtr source = audio::OpenWaveSource(m_path);
    ASSERT_TRUE(source);
    std::vector<Sample> block(400);
    source->Seek(7700);
    source->Read(block.data(), 200);  // the file's last 300 frames are now read ahead

    // Frames appended after the buffered tail: a read straddling the old end gets both parts.
    WriteTone(*sink, 1, 8000, 1000);
    source->Seek(7950);
    source->Read(block.data(), 100);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(block[i], Tone(1, 7950 + i)) << i;

    // The writer cuts the file and records over its end. Once the reader has taken the length
    // again, the frames it had read ahead before the cut are those written since.
    source->Seek(8000);
    source->Read(block.data(), 100);  // frames 8000 … 8999 read ahead
    sink->Truncate(8500);
    WriteTone(*sink, 2, 8500, 1000);
    source->Seek(9000);
    EXPECT_EQ(source->GetLength(), 9500);  // at the length: taken again
    source->Seek(8600);
    source->Read(block.data(), 400);
    for (int i = 0; i < 400; ++i) ASSERT_EQ(block[i], Tone(2, 8600 + i)) << i;
}

}  // namespace
