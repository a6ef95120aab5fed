#include "import/Mp3Source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "support/Mp3TestFiles.h"
#include "support/TestFolder.h"

namespace {

using audio::Sample;
using import::OpenMp3Source;
using testing_support::ReadFile;
using testing_support::TestFolder;
using testing_support::WriteFile;

// Everything a source gives, up to its length.
std::vector<Sample> ReadWhole(audio::AudioSource& source) {
    std::vector<Sample> all(static_cast<size_t>(source.GetLength()) *
                            static_cast<size_t>(source.Channels()));
    source.Seek(0);
    for (int32_t done = 0; done < source.GetLength();) {
        const int frames = std::min(audio::kMaxBlockFrames, source.GetLength() - done);
        source.Read(all.data() + static_cast<size_t>(done) * source.Channels(), frames);
        done += frames;
    }
    return all;
}

class Mp3SourceTest : public testing::Test {
  protected:
    void SetUp() override {
        if (!mp3_files::HaveTools())
            GTEST_SKIP() << "lame and mpg123 are needed (scripts/bootstrap)";
    }

    // Two seconds of the test signal through lame.
    std::string Make(const std::string& name, int rate, int channels,
                     const std::vector<std::string>& options, double seconds = 2) {
        const std::string wav = m_folder.Path(name + ".wav");
        const std::string mp3 = m_folder.Path(name);
        EXPECT_TRUE(mp3_files::WriteWave(wav, rate, channels,
                                         mp3_files::TestSignal(rate, channels, seconds)));
        EXPECT_TRUE(mp3_files::Encode(wav, mp3, options));
        return mp3;
    }

    TestFolder m_folder;
};

// The source gives what mpg123 gives, sample for sample (its floating-point output scaled to
// the internal format, within the rounding of both): with the encoder's tag frame, delay and
// padding dropped as mpg123's gapless mode drops them, and without a tag every frame.
TEST_F(Mp3SourceTest, ReadsWhatMpg123Decodes) {
    struct Case {
        const char* name;
        int rate;
        int channels;
        std::vector<std::string> options;
        bool gapless;
    };
    const Case cases[] = {
        {"tagged.mp3", 44100, 2, {"-b", "128", "--id3v1-only", "--tt", "Dictation"}, true},
        {"bare.mp3", 8000, 1, {"-t", "-b", "16", "--id3v1-only", "--tt", "Dictation"}, false},
        {"lower.mp3", 22050, 2, {"-V", "4", "--id3v1-only", "--tt", "Dictation"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Make(c.name, c.rate, c.channels, c.options);
        const auto source = OpenMp3Source(path);
        ASSERT_TRUE(source->IsValid());
        EXPECT_EQ(source->SampleRate(), static_cast<uint32_t>(c.rate));
        EXPECT_EQ(source->Channels(), c.channels);
        EXPECT_EQ(source->FullScale(), 0x7FFF0u);
        const std::vector<float> reference = mp3_files::Mpg123Decode(path, c.gapless);
        const std::vector<Sample> ours = ReadWhole(*source);
        ASSERT_EQ(ours.size(), reference.size());
        if (c.gapless) {
            EXPECT_EQ(source->GetLength(), 2 * c.rate);
        }
        double worst = 0;
        for (size_t i = 0; i < ours.size(); ++i) {
            const double expected = std::clamp(reference[i] * 524288.0, -524288.0, 524272.0);
            worst = std::max(worst, std::fabs(ours[i] - expected));
        }
        // Half a step of rounding, and the decoders' own difference of a few 2^−20.
        EXPECT_LT(worst, 4.0);
    }
}

// After a seek the next read gives exactly what reading from the start gives there: at frame
// starts, just before and after them, inside the first frames, near the end, before the
// start and past the end.
TEST_F(Mp3SourceTest, SeeksExactly) {
    for (const bool lowRate : {false, true}) {
        SCOPED_TRACE(lowRate ? "MPEG-2.5" : "MPEG-1");
        const std::string path = lowRate ? Make("low.mp3", 8000, 1, {"-b", "8"}, 4)
                                         : Make("high.mp3", 44100, 2, {"-V", "2"}, 4);
        const auto source = OpenMp3Source(path);
        ASSERT_TRUE(source->IsValid());
        const std::vector<Sample> whole = ReadWhole(*source);
        const int channels = source->Channels();
        const int32_t length = source->GetLength();
        const int frameSamples = lowRate ? 576 : 1152;
        std::vector<int32_t> places = {0,
                                       1,
                                       frameSamples - 1,
                                       frameSamples,
                                       5 * frameSamples + 1,
                                       length / 2,
                                       length - 700,
                                       length - 1,
                                       -300,
                                       length + 10};
        std::mt19937 generator(5);
        for (int i = 0; i < 12; ++i)
            places.push_back(std::uniform_int_distribution<int32_t>(0, length - 1)(generator));
        for (const int32_t place : places) {
            SCOPED_TRACE(place);
            source->Seek(place);
            EXPECT_EQ(source->GetPosition(), place);
            std::vector<Sample> got(static_cast<size_t>(2000) * channels);
            source->Read(got.data(), 2000);
            for (int32_t f = 0; f < 2000; ++f) {
                const int64_t at = int64_t{place} + f;
                for (int c = 0; c < channels; ++c) {
                    const Sample expected =
                        at < 0 || at >= length ? 0 : whole[static_cast<size_t>(at) * channels + c];
                    ASSERT_EQ(got[static_cast<size_t>(f) * channels + c], expected)
                        << "frame " << at;
                }
            }
        }
    }
}

// Damaged and hostile files: refused as a whole, or read up to where they stop making sense;
// never a crash, a hang or a read outside the file (the sanitizers watch).
TEST_F(Mp3SourceTest, DamagedFilesAreRefusedOrEndCleanly) {
    const std::string good = ReadFile(Make("good.mp3", 22050, 2, {"-t", "-b", "64"}, 1));
    const auto goodSource = OpenMp3Source(m_folder.Path("good.mp3"));
    ASSERT_TRUE(goodSource->IsValid());
    const int goodFrames = goodSource->FrameCount();
    // Frames of 64 kbit/s at 22050 Hz: 208 or 209 bytes.
    const size_t firstFrame = 0;

    // Every header's layer bits (Layer I or II), or its bit rate index (free format).
    auto rewriteHeaders = [&](uint8_t byte1Or, uint8_t byte1And, uint8_t byte2And) {
        std::string bytes = good;
        for (size_t i = 0; i + 1 < bytes.size(); ++i) {
            if (static_cast<uint8_t>(bytes[i]) == 0xFF &&
                (static_cast<uint8_t>(bytes[i + 1]) & 0xE6) == 0xE2) {
                bytes[i + 1] =
                    static_cast<char>((static_cast<uint8_t>(bytes[i + 1]) & byte1And) | byte1Or);
                bytes[i + 2] = static_cast<char>(static_cast<uint8_t>(bytes[i + 2]) & byte2And);
            }
        }
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
        int minFrames;  // −1: invalid
        int maxFrames;
        // The length is what mpg123 decodes, its gapless mode dropping the encoder's delay and,
        // where the file still ends where the encoder ended it, its padding.
        bool lengthAsMpg123 = false;
    };
    std::mt19937 generator(9);
    std::string flipped = good;
    for (int i = 0; i < 400; ++i) {
        const size_t at = std::uniform_int_distribution<size_t>(0, flipped.size() - 1)(generator);
        flipped[at] = static_cast<char>(flipped[at] ^ (1 << (i % 8)));
    }
    std::string junkAhead(1100, '\0');
    std::string shortJunk(500, 'x');
    std::string longJunk(2000, 'x');
    const size_t middle = good.size() / 2;
    // A WAV file named .mp3 whose samples happen to hold a frame header's four bytes.
    std::string wave = ReadFile(m_folder.Path("good.mp3.wav"));
    wave.replace(100, 4, "\xFF\xFB\x90\x44");
    std::string headersOnly;
    for (int i = 0; i < 3000; ++i) headersOnly += std::string("\xFF\xFB\x90\x00", 4);
    const std::string tagged = ReadFile(Make("tagged.mp3", 22050, 2, {"-b", "64"}, 1));
    const Case cases[] = {
        {"empty", "", -1, -1},
        {"shorter than a tag", good.substr(0, 100), -1, -1},
        {"Layer I headers", rewriteHeaders(0x06, 0xFF, 0xFF), -1, -1},
        {"Layer II headers", rewriteHeaders(0x04, 0xF9, 0xFF), -1, -1},
        {"free format", rewriteHeaders(0, 0xFF, 0x0F), -1, -1},
        {"free format as lame writes it",
         ReadFile(Make("free.mp3", 44100, 2, {"-t", "--freeformat", "-b", "100"}, 1)), -1, -1},
        {"junk longer than the search ahead", junkAhead + good, -1, -1},
        {"all sync bytes", std::string(5000, '\xFF'), -1, -1},
        {"junk before", shortJunk + good, goodFrames - 1, goodFrames},
        {"short junk inside", good.substr(0, middle) + shortJunk + good.substr(middle),
         goodFrames - 2, goodFrames},
        {"long junk inside", good.substr(0, middle) + longJunk + good.substr(middle),
         goodFrames / 2 - 2, goodFrames / 2 + 1},
        {"cut in the middle", good.substr(0, middle), goodFrames / 2 - 2, goodFrames / 2},
        {"bits flipped", flipped, 1, goodFrames + 5},
        {"a WAV file", wave, -1, -1},
        {"headers with no frames behind them", headersOnly, -1, -1},
        {"encoder's tag, whole", tagged, goodFrames, goodFrames, true},
        {"encoder's tag, cut in the middle", tagged.substr(0, tagged.size() / 2),
         goodFrames / 2 - 2, goodFrames / 2, true},
    };
    (void)firstFrame;
    const std::string path = m_folder.Path("bad.mp3");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(path, c.bytes);
        const auto source = OpenMp3Source(path);
        std::vector<Sample> block(static_cast<size_t>(audio::kMaxBlockFrames) * 2, 7);
        if (c.minFrames < 0) {
            EXPECT_FALSE(source->IsValid());
            source->Read(block.data(), 100);
            EXPECT_EQ(block[0], 0);
            continue;
        }
        ASSERT_TRUE(source->IsValid());
        EXPECT_GE(source->FrameCount(), c.minFrames);
        EXPECT_LE(source->FrameCount(), c.maxFrames);
        if (c.lengthAsMpg123) {
            EXPECT_EQ(source->GetLength(),
                      static_cast<int32_t>(mp3_files::Mpg123Decode(path, true).size() / 2));
        }
        const std::vector<Sample> all = ReadWhole(*source);
        EXPECT_EQ(all.size(), static_cast<size_t>(source->GetLength()) * source->Channels());
        for (const int32_t at : {source->GetLength() / 3, 17, source->GetLength() - 3}) {
            source->Seek(at);
            source->Read(block.data(), 4000);
        }
    }
}

// An ID3 version 1 tag at the end is not audio; without one, the last bytes are the last
// frame's and are decoded. Large ID3 version 2 tags at the start are passed over.
TEST_F(Mp3SourceTest, TagsAtEitherEnd) {
    const std::string bare = ReadFile(Make("bare.mp3", 44100, 1, {"-t", "-b", "32"}, 1));
    const auto source = OpenMp3Source(m_folder.Path("bare.mp3"));
    ASSERT_TRUE(source->IsValid());
    const int frames = source->FrameCount();
    // One second went in (the encoder brings it down to 22050 Hz at this bit rate); its delay
    // and padding only add to it. Frames are 104 or 105 bytes, so cutting 128 bytes off the
    // end would lose the last two.
    EXPECT_GE(source->GetLength(), static_cast<int64_t>(source->SampleRate()));

    std::string v1("TAG", 3);
    v1 += std::string(125, ' ');
    WriteFile(m_folder.Path("v1.mp3"), bare + v1);
    const auto withV1 = OpenMp3Source(m_folder.Path("v1.mp3"));
    EXPECT_EQ(withV1->FrameCount(), frames);
    EXPECT_EQ(ReadWhole(*withV1), ReadWhole(*source));

    // An ID3 version 2 tag of 5000 bytes (size in 7-bit bytes) before the frames.
    std::string tag("ID3\x03\x00\x00", 6);
    const uint32_t size = 4990;
    for (int shift = 21; shift >= 0; shift -= 7) tag += static_cast<char>((size >> shift) & 0x7F);
    tag += std::string(size, '\xFF');
    // Once, and twice as a file tagged again without its old tag removed.
    for (const std::string& tags : {tag, tag + tag}) {
        WriteFile(m_folder.Path("tagged.mp3"), tags + bare);
        const auto tagged = OpenMp3Source(m_folder.Path("tagged.mp3"));
        ASSERT_TRUE(tagged->IsValid());
        EXPECT_EQ(tagged->FrameCount(), frames);
        EXPECT_EQ(ReadWhole(*tagged), ReadWhole(*source));
    }
}

// A stream whose frames change between mono and stereo keeps the first frame's channels.
TEST_F(Mp3SourceTest, FramesOfTheOtherChannelCountAreMixedOrCopied) {
    const std::string mono = ReadFile(Make("mono.mp3", 22050, 1, {"-t", "-b", "32"}, 1));
    const std::string stereo = ReadFile(Make("stereo.mp3", 22050, 2, {"-t", "-b", "64"}, 1));
    WriteFile(m_folder.Path("mono.mp3"), mono);
    WriteFile(m_folder.Path("stereo.mp3"), stereo);
    const int monoFrames = OpenMp3Source(m_folder.Path("mono.mp3"))->FrameCount();
    const int stereoFrames = OpenMp3Source(m_folder.Path("stereo.mp3"))->FrameCount();
    for (const bool monoFirst : {true, false}) {
        SCOPED_TRACE(monoFirst ? "mono first" : "stereo first");
        const std::string path = m_folder.Path("both.mp3");
        WriteFile(path, monoFirst ? mono + stereo : stereo + mono);
        const auto source = OpenMp3Source(path);
        ASSERT_TRUE(source->IsValid());
        EXPECT_EQ(source->Channels(), monoFirst ? 1 : 2);
        EXPECT_EQ(source->FrameCount(), monoFrames + stereoFrames);
        const std::vector<Sample> all = ReadWhole(*source);
        EXPECT_TRUE(std::any_of(all.end() - 2000, all.end(), [](Sample s) { return s != 0; }));
    }
}

}  // namespace
