#include "import/LoadAudioFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "audio/MemorySource.h"
#include "audio/WaveFile.h"
#include "import/CopyAudio.h"
#include "import/Mp3Source.h"
#include "store/DictationFiles.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"
#include "support/FileSizeLimit.h"
#include "support/Mp3TestFiles.h"
#include "support/TestFolder.h"

namespace {

using audio::CopyResult;
using testing_support::MemorySource;
using testing_support::TestFolder;

// Collects what is written to it.
class MemorySink final : public audio::AudioSink {
  public:
    MemorySink(uint32_t rate, int channels) : AudioSink(rate, 0x7FFF0, channels) {}
    void Write(const audio::Sample* buffer, int frames) override {
        samples.insert(samples.end(), buffer, buffer + frames * Channels());
        AddFramesWritten(static_cast<uint32_t>(frames));
    }
    std::vector<audio::Sample> samples;
};

std::vector<audio::Sample> Ramp(size_t count, int channels) {
    std::vector<audio::Sample> s(count * static_cast<size_t>(channels));
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<audio::Sample>((i / static_cast<size_t>(channels)) % 2000 * 16) *
               (i % static_cast<size_t>(channels) == 0 ? 1 : -1);
    return s;
}

TEST(CopyAudio, WholeSourceIncludingAnExactLastBlock) {
    for (const size_t frames :
         {size_t{1}, size_t{8191}, size_t{8192}, size_t{3 * 8192}, size_t{20000}}) {
        SCOPED_TRACE(frames);
        const auto samples = Ramp(frames, 1);
        auto sink = std::make_shared<MemorySink>(8000, 1);
        std::vector<double> reported;
        ASSERT_EQ(import::CopyAudio(MemorySource::Make(samples, 8000, 1), sink,
                                    [&](double f) {
                                        reported.push_back(f);
                                        return true;
                                    }),
                  CopyResult::kCopied);
        EXPECT_EQ(sink->samples, samples);
        EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    }
}

TEST(CopyAudio, StereoAtTheSinksRatePassesThroughTheChannelConverterOnly) {
    const auto stereo = Ramp(10000, 2);
    auto sink = std::make_shared<MemorySink>(48000, 1);
    ASSERT_EQ(import::CopyAudio(MemorySource::Make(stereo, 48000, 2), sink, {}),
              CopyResult::kCopied);
    ASSERT_EQ(sink->samples.size(), 10000u);
    for (size_t i = 0; i < 10000; ++i) ASSERT_EQ(sink->samples[i], stereo[2 * i]) << i;
}

TEST(CopyAudio, FailsOnMissingStreamsAndOnCancel) {
    auto sink = std::make_shared<MemorySink>(8000, 1);
    EXPECT_EQ(import::CopyAudio(nullptr, sink, {}), CopyResult::kNoSource);
    EXPECT_EQ(import::CopyAudio(MemorySource::Make(Ramp(10, 1), 0, 1), sink, {}),
              CopyResult::kNoSource)
        << "an invalid source";
    EXPECT_EQ(import::CopyAudio(MemorySource::Make(Ramp(10, 1), 8000, 1), nullptr, {}),
              CopyResult::kNoSink);
    int calls = 0;
    EXPECT_EQ(import::CopyAudio(MemorySource::Make(Ramp(30000, 1), 8000, 1), sink,
                                [&](double) { return ++calls < 3; }),
              CopyResult::kCancelled);
}

// A source whose position stands still for its first reads, as a converter that cannot
// convert once did while claiming a length; it moves on later so that a copy that does not
// notice ends too, after writing blocks of nothing.
class StuckSource final : public audio::AudioSource {
  public:
    StuckSource() : AudioSource(8000, 0x7FFF0, 1) {}
    void Read(audio::Sample* buffer, int frames) override {
        std::fill_n(buffer, frames, 0);
        if (++m_reads > 20) m_position += frames;
    }
    int32_t GetPosition() override { return m_position; }
    int32_t GetLength() override { return 10000; }

  private:
    int m_reads = 0;
    int32_t m_position = 0;
};

// Channel counts the converters map, and what they cannot convert: never written as if it
// were the audio, and never a copy without end.
TEST(CopyAudio, ConvertsWhatItCanAndRefusesTheRest) {
    // Frame i holds 100 × i + channel on each of its channels.
    const auto frames = [](int channels, int count) {
        std::vector<audio::Sample> s;
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < channels; ++c) s.push_back(100 * i + c);
        return s;
    };
    struct Case {
        const char* name;
        audio::AudioSourcePtr source;
        uint32_t sinkRate;
        int sinkChannels;
        CopyResult result;
        std::vector<audio::Sample> written;  // checked when the copy succeeds
    };
    const Case cases[] = {
        {"four channels to mono keep the first",
         MemorySource::Make(frames(4, 3), 8000, 4),
         8000,
         1,
         CopyResult::kCopied,
         {0, 100, 200}},
        {"three channels to stereo keep the first two",
         MemorySource::Make(frames(3, 2), 8000, 3),
         8000,
         2,
         CopyResult::kCopied,
         {0, 1, 100, 101}},
        {"four channels at another rate",
         MemorySource::Make(frames(4, 9000), 8000, 4),
         16000,
         4,
         CopyResult::kUnconvertible,
         {}},
        {"mono into three channels",
         MemorySource::Make(frames(1, 50), 8000, 1),
         8000,
         3,
         CopyResult::kUnconvertible,
         {}},
        {"upsampling beyond 510 times",
         MemorySource::Make(frames(1, 50), 300, 1),
         192000,
         1,
         CopyResult::kUnconvertible,
         {}},
        {"a source that stops advancing",
         std::make_shared<StuckSource>(),
         8000,
         1,
         CopyResult::kStalled,
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto sink = std::make_shared<MemorySink>(c.sinkRate, c.sinkChannels);
        int blocks = 0;
        // Gives up after 100 blocks, so a copy without end fails here instead of hanging.
        const CopyResult result =
            import::CopyAudio(c.source, sink, [&](double) { return ++blocks < 100; });
        EXPECT_EQ(result, c.result);
        if (c.result == CopyResult::kCopied) {
            EXPECT_EQ(sink->samples, c.written);
        } else {
            EXPECT_EQ(sink->FramesWritten(), 0u) << "nothing written as if it were the audio";
        }
    }
}

class LoadAudioFileTest : public testing::Test {
  protected:
    LoadAudioFileTest() : m_user(store::UserRecordFor(m_folder.Path(), 1)) {
        store::CreateUserFolders(m_user);
    }
    std::string WriteInput(const std::string& name, uint32_t rate, int channels, int bits,
                           const std::vector<audio::Sample>& samples) {
        const std::string path = m_folder.Path(name);
        auto sink = audio::CreateWaveSink(path, rate, 0, bits, channels);
        sink->Write(samples.data(), static_cast<int>(samples.size()) / channels);
        return path;
    }
    std::vector<audio::Sample> ReadAll(const std::string& path, uint32_t& rate, int& channels) {
        auto source = audio::OpenWaveSource(path);
        if (!source) return {};
        rate = source->SampleRate();
        channels = source->Channels();
        std::vector<audio::Sample> samples(static_cast<size_t>(source->GetLength() * channels));
        source->Read(samples.data(), source->GetLength());
        return samples;
    }
    TestFolder m_folder;
    store::CurrentUserRecord m_user;
};

TEST_F(LoadAudioFileTest, StereoFileBecomesAMonoDictationAtItsOwnRate) {
    const auto stereo = Ramp(5000, 2);
    const std::string input = WriteInput("Meeting notes.wav", 22050, 2, 16, stereo);
    ASSERT_EQ(import::LoadAudioFile(m_user, input).number, 1);
    EXPECT_EQ(store::ReadInt(m_user.userFile, store::user_dat::kNextNumber), 2);
    const auto files = store::DictationPathsIn(m_user.currentFolder, 1);
    EXPECT_EQ(store::ReadText(files.info, "file", "name"), "Meeting notes");
    EXPECT_EQ(store::ReadInt(files.info, "file", "number", 0), 1);
    uint32_t rate = 0;
    int channels = 0;
    const auto loaded = ReadAll(files.audio, rate, channels);
    EXPECT_EQ(rate, 22050u);
    EXPECT_EQ(channels, 1);
    ASSERT_EQ(loaded.size(), 5000u);
    for (size_t i = 0; i < loaded.size(); ++i) ASSERT_EQ(loaded[i], stereo[2 * i]) << i;
}

TEST_F(LoadAudioFileTest, LoadingStopsAtTheFirstFileThatFails) {
    const std::string good = WriteInput("one.wav", 8000, 1, 16, Ramp(800, 1));
    const std::string bad = m_folder.Path("two.wav");
    testing_support::WriteFile(bad, "RIFF not really a wave file");
    const std::string mp3 = m_folder.Path("TALK.MP3");
    // A WAV inside: read as MP3 by its name, and it holds no MP3 frame.
    std::filesystem::copy_file(good, mp3);
    const std::vector<std::string> files = {good, bad, mp3};
    int loaded = 0;
    for (const std::string& file : files) {
        if (import::LoadAudioFile(m_user, file).number == 0) break;
        ++loaded;
    }
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(store::ReadInt(m_user.userFile, store::user_dat::kNextNumber), 2);
    EXPECT_FALSE(std::filesystem::exists(m_user.currentFolder + "00000002.dat"));
    EXPECT_FALSE(std::filesystem::exists(m_user.currentFolder + "00000002.wav"));
    const import::LoadOutcome notMp3 = import::LoadAudioFile(m_user, mp3);
    EXPECT_EQ(notMp3.number, 0);
    EXPECT_EQ(notMp3.failure, import::LoadFailure::kUnreadable);
    EXPECT_FALSE(std::filesystem::exists(m_user.currentFolder + "00000002.wav"));
}

// An MP3 file (the extension in any case) becomes a mono dictation at its own rate holding
// what the MP3 reader decodes: its first channel, as for a stereo WAV file. A Layer II file
// under the same name is refused and leaves nothing behind.
TEST_F(LoadAudioFileTest, Mp3FilesLoadThroughTheMp3Reader) {
    if (!mp3_files::HaveTools()) GTEST_SKIP() << "lame and mpg123 are needed (scripts/bootstrap)";
    const std::string wav = m_folder.Path("source.wav");
    ASSERT_TRUE(mp3_files::WriteWave(wav, 22050, 2, mp3_files::TestSignal(22050, 2, 2)));
    const std::string mp3 = m_folder.Path("TALK.MP3");
    ASSERT_TRUE(mp3_files::Encode(wav, mp3, {"-b", "64", "--id3v1-only", "--tt", "Talk"}));

    const import::LoadOutcome outcome = import::LoadAudioFile(m_user, mp3);
    ASSERT_EQ(outcome.number, 1) << import::LoadFailureText(outcome);
    const auto files = store::DictationPathsIn(m_user.currentFolder, 1);
    EXPECT_EQ(store::ReadText(files.info, "file", "name"), "TALK");
    uint32_t rate = 0;
    int channels = 0;
    const auto loaded = ReadAll(files.audio, rate, channels);
    EXPECT_EQ(rate, 22050u);
    EXPECT_EQ(channels, 1);

    const auto decoder = import::OpenMp3Source(mp3);
    ASSERT_TRUE(decoder->IsValid());
    ASSERT_EQ(loaded.size(), static_cast<size_t>(decoder->GetLength()));
    std::vector<audio::Sample> decoded(loaded.size() * 2);
    decoder->Read(decoded.data(), decoder->GetLength());
    for (size_t i = 0; i < loaded.size(); ++i) {
        // The 16-bit file keeps the decoder's sample to within a step.
        ASSERT_NEAR(loaded[i], decoded[2 * i], 16) << i;
    }

    // The same file with every header saying Layer II.
    std::string layer2 = testing_support::ReadFile(mp3);
    for (size_t i = 0; i + 1 < layer2.size(); ++i) {
        if (static_cast<uint8_t>(layer2[i]) == 0xFF &&
            (static_cast<uint8_t>(layer2[i + 1]) & 0xE6) == 0xE2) {
            layer2[i + 1] = static_cast<char>(static_cast<uint8_t>(layer2[i + 1]) ^ 0x06);
        }
    }
    testing_support::WriteFile(mp3, layer2);
    const import::LoadOutcome refused = import::LoadAudioFile(m_user, mp3);
    EXPECT_EQ(refused.failure, import::LoadFailure::kUnreadable);
    EXPECT_FALSE(std::filesystem::exists(m_user.currentFolder + "00000002.dat"));
    EXPECT_FALSE(std::filesystem::exists(m_user.currentFolder + "00000002.wav"));
    EXPECT_EQ(store::ReadInt(m_user.userFile, store::user_dat::kNextNumber), 2);
}

TEST_F(LoadAudioFileTest, AFileThatDoesNotFitOnTheDiskIsNotLoaded) {
    const std::string input = WriteInput("long.wav", 8000, 1, 16, Ramp(80000, 1));
    import::LoadOutcome outcome{-1, import::LoadFailure::kNone, 0, {}};
    // Room for the small settings files but not for ten seconds of sound.
    ASSERT_TRUE(testing_support::RunWithFileSizeLimit<import::LoadOutcome>(
        20000, [&] { return import::LoadAudioFile(m_user, input); }, outcome));
    EXPECT_EQ(outcome.number, 0);
    EXPECT_EQ(outcome.failure, import::LoadFailure::kNotWritten);
    EXPECT_EQ(import::LoadFailureText(outcome), "The disk is full.");
    EXPECT_EQ(store::ReadInt(m_user.userFile, store::user_dat::kNextNumber), 1);
    EXPECT_FALSE(std::filesystem::exists(m_user.currentFolder + "00000001.dat"));
    EXPECT_FALSE(std::filesystem::exists(m_user.currentFolder + "00000001.wav"));
}

}  // namespace
