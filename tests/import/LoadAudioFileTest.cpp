#include "import/LoadAudioFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "audio/MemorySource.h"
#include "audio/WaveFile.h"
#include "import/CopyAudio.h"
#include "store/DictationFiles.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"
#include "support/FileSizeLimit.h"
#include "support/TestFolder.h"

namespace {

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
        ASSERT_TRUE(import::CopyAudio(MemorySource::Make(samples, 8000, 1), sink, [&](double f) {
            reported.push_back(f);
            return true;
        }));
        EXPECT_EQ(sink->samples, samples);
        EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
    }
}

TEST(CopyAudio, StereoAtTheSinksRatePassesThroughTheChannelConverterOnly) {
    const auto stereo = Ramp(10000, 2);
    auto sink = std::make_shared<MemorySink>(48000, 1);
    ASSERT_TRUE(import::CopyAudio(MemorySource::Make(stereo, 48000, 2), sink, {}));
    ASSERT_EQ(sink->samples.size(), 10000u);
    for (size_t i = 0; i < 10000; ++i) ASSERT_EQ(sink->samples[i], stereo[2 * i]) << i;
}

TEST(CopyAudio, FailsOnMissingStreamsAndOnCancel) {
    auto sink = std::make_shared<MemorySink>(8000, 1);
    EXPECT_FALSE(import::CopyAudio(nullptr, sink, {}));
    EXPECT_FALSE(import::CopyAudio(MemorySource::Make(Ramp(10, 1), 0, 1), sink, {}))
        << "an invalid source";
    EXPECT_FALSE(import::CopyAudio(MemorySource::Make(Ramp(10, 1), 8000, 1), nullptr, {}));
    int calls = 0;
    EXPECT_FALSE(import::CopyAudio(MemorySource::Make(Ramp(30000, 1), 8000, 1), sink,
                                   [&](double) { return ++calls < 3; }));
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
    ASSERT_EQ(import::LoadAudioFile(m_user, input), 1);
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
    std::filesystem::copy_file(good, mp3);  // a WAV inside: still read as MP3, by the name
    const std::vector<std::string> files = {good, bad, mp3};
    int loaded = 0;
    for (const std::string& file : files) {
        if (import::LoadAudioFile(m_user, file) == 0) break;
        ++loaded;
    }
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(store::ReadInt(m_user.userFile, store::user_dat::kNextNumber), 2);
    EXPECT_FALSE(std::filesystem::exists(m_user.currentFolder + "00000002.dat"));
    EXPECT_FALSE(std::filesystem::exists(m_user.currentFolder + "00000002.wav"));
    EXPECT_EQ(import::LoadAudioFile(m_user, mp3), 0) << "MP3 files are not decoded yet";
    EXPECT_FALSE(std::filesystem::exists(m_user.currentFolder + "00000002.wav"));
}

TEST_F(LoadAudioFileTest, AFileThatDoesNotFitOnTheDiskIsNotLoaded) {
    const std::string input = WriteInput("long.wav", 8000, 1, 16, Ramp(80000, 1));
    int32_t number = -1;
    // Room for the small settings files but not for ten seconds of sound.
    ASSERT_TRUE(testing_support::RunWithFileSizeLimit<int32_t>(
        20000, [&] { return import::LoadAudioFile(m_user, input); }, number));
    EXPECT_EQ(number, 0);
    EXPECT_EQ(store::ReadInt(m_user.userFile, store::user_dat::kNextNumber), 1);
    EXPECT_FALSE(std::filesystem::exists(m_user.currentFolder + "00000001.dat"));
    EXPECT_FALSE(std::filesystem::exists(m_user.currentFolder + "00000001.wav"));
}

}  // namespace
