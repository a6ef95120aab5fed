#include "audio/InsertRecording.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

#include "WaveBytes.h"
#include "audio/WaveFile.h"
#include "support/FileSizeLimit.h"
#include "support/TestFolder.h"

namespace {

using audio::AudioSourcePtr;
using audio::InsertResult;
using audio::Sample;
using testing_support::ReadFile;
using testing_support::TestFolder;
using testing_support::WriteFile;
namespace wb = wave_bytes;

// Frame i of a stretch tagged `tag`: multiples of 16 within 16 bits, so 16-bit files hold them
// exactly, and different for every tag and nearby frame so a shifted or swapped stretch shows.
Sample Pattern(int tag, int64_t i) {
    return static_cast<Sample>(((i * 29 + tag * 1237) % 3989 - 1994) * 16);
}

std::vector<Sample> PatternFrames(int tag, int64_t frames) {
    std::vector<Sample> samples(static_cast<size_t>(frames));
    for (int64_t i = 0; i < frames; ++i) samples[static_cast<size_t>(i)] = Pattern(tag, i);
    return samples;
}

void WriteWave(const std::string& path, uint32_t rate, const std::vector<Sample>& samples,
               int channels = 1) {
    // A sink leaves an existing file as it is until written: start from no file, so that an
    // empty recording replaces the last case's file.
    std::filesystem::remove(path);
    const audio::AudioSinkPtr sink = audio::CreateWaveSink(path, rate, 0, 16, channels);
    const int frames = static_cast<int>(samples.size()) / channels;
    for (int done = 0; done < frames; done += audio::kMaxBlockFrames) {
        sink->Write(samples.data() + static_cast<size_t>(done) * channels,
                    std::min(frames - done, audio::kMaxBlockFrames));
    }
}

std::vector<Sample> ReadWave(const std::string& path, uint32_t* rate = nullptr) {
    const AudioSourcePtr source = audio::OpenWaveSource(path);
    if (!source) return {};
    if (rate) *rate = source->SampleRate();
    std::vector<Sample> samples(static_cast<size_t>(source->GetLength()));
    for (size_t done = 0; done < samples.size(); done += audio::kMaxBlockFrames) {
        source->Read(samples.data() + done, static_cast<int>(std::min<size_t>(
                                                samples.size() - done, audio::kMaxBlockFrames)));
    }
    return samples;
}

// The first frame where two recordings differ, or -1 when they are equal.
int64_t FirstDifference(const std::vector<Sample>& actual, const std::vector<Sample>& expected) {
    const size_t common = std::min(actual.size(), expected.size());
    for (size_t i = 0; i < common; ++i) {
        if (actual[i] != expected[i]) return static_cast<int64_t>(i);
    }
    return actual.size() == expected.size() ? -1 : static_cast<int64_t>(common);
}

// Stands in for the progress window: cancels once a report reaches `cancelFrom`.
class FakeProgress final : public audio::InsertProgress {
  public:
    explicit FakeProgress(double cancelFrom = 2.0) : m_cancelFrom(cancelFrom) {}

    void SetProgress(double fraction) override {
        fractions.push_back(fraction);
        if (fraction >= m_cancelFrom) m_cancelled = true;
    }
    bool IsCancelled() override {
        ++cancelChecks;
        return m_cancelled;
    }

    std::vector<double> fractions;
    int cancelChecks = 0;

  private:
    double m_cancelFrom;
    bool m_cancelled = false;
};

class InsertRecordingTest : public testing::Test {
  protected:
    InsertResult Insert(int64_t ticks, FakeProgress& progress) {
        return audio::InsertRecording(m_dictation, m_recording, ticks, m_tail, progress);
    }

    TestFolder m_folder;
    std::string m_dictation = m_folder.Path("dictation.wav");
    std::string m_recording = m_folder.Path("recording.wav");
    std::string m_tail = m_folder.Path("tail.wav");
};

TEST_F(InsertRecordingTest, PutsTheRecordingAtThePositionAndTheRestBehindIt) {
    struct Case {
        const char* name;
        int64_t dictationFrames;
        int64_t recordingFrames;
        int64_t ticks;
        int64_t insertFrame;  // at 8000 Hz
    };
    const Case cases[] = {
        {"3 s at 2 s into 5 s", 40000, 24000, 20000, 16000},
        {"between frames", 40000, 24000, 12345, 9876},
        {"at the start", 40000, 24000, 0, 0},
        {"at the end", 40000, 24000, 50000, 40000},
        {"past the end", 40000, 24000, 70000, 40000},
        {"whole blocks everywhere", 3 * 8192, 8192, 10240, 8192},
        {"all shorter than a block", 3000, 2000, 1000, 800},
        {"into an empty dictation", 0, 5000, 10000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Sample> old = PatternFrames(1, c.dictationFrames);
        const std::vector<Sample> recorded = PatternFrames(2, c.recordingFrames);
        WriteWave(m_dictation, 8000, old);
        WriteWave(m_recording, 8000, recorded);

        FakeProgress progress;
        ASSERT_EQ(Insert(c.ticks, progress), InsertResult::Done);

        std::vector<Sample> expected(old.begin(), old.begin() + c.insertFrame);
        expected.insert(expected.end(), recorded.begin(), recorded.end());
        expected.insert(expected.end(), old.begin() + c.insertFrame, old.end());
        uint32_t rate = 0;
        const std::vector<Sample> actual = ReadWave(m_dictation, &rate);
        EXPECT_EQ(rate, 8000u);
        EXPECT_EQ(actual.size(), expected.size());
        EXPECT_EQ(FirstDifference(actual, expected), -1);

        EXPECT_EQ(progress.cancelChecks, 1);
        for (size_t i = 0; i < progress.fractions.size(); ++i) {
            EXPECT_GT(progress.fractions[i], i == 0 ? 0.0 : progress.fractions[i - 1]);
            EXPECT_LT(progress.fractions[i], 1.0);
        }
    }
}

TEST_F(InsertRecordingTest, EmptyRecordingRewritesTheDictationUnchanged) {
    WriteWave(m_dictation, 8000, PatternFrames(1, 40000));
    WriteWave(m_recording, 8000, {});
    const std::string before = ReadFile(m_dictation);
    FakeProgress progress;
    ASSERT_EQ(Insert(20000, progress), InsertResult::Done);
    EXPECT_EQ(ReadFile(m_dictation), before);
}

// A dictation made at 11025 Hz takes a recording made at 8000 Hz at its own rate: the inserted
// stretch is longer by about 11025 / 8000 and keeps the pitch of what was recorded.
TEST_F(InsertRecordingTest, ConvertsTheRecordingToTheDictationsRate) {
    const int64_t dictationFrames = 5 * 11025;
    const int64_t insertFrame = 2 * 11025;
    const std::vector<Sample> old = PatternFrames(3, dictationFrames);
    WriteWave(m_dictation, 11025, old);
    const double toneHz = 440.0;
    std::vector<Sample> tone(3 * 8000);
    for (size_t i = 0; i < tone.size(); ++i) {
        tone[i] = static_cast<Sample>(
            std::lround(8000.0 * std::sin(2.0 * std::numbers::pi * toneHz * i / 8000.0)) * 16);
    }
    WriteWave(m_recording, 8000, tone);

    FakeProgress progress;
    ASSERT_EQ(Insert(20000, progress), InsertResult::Done);

    uint32_t rate = 0;
    const std::vector<Sample> actual = ReadWave(m_dictation, &rate);
    EXPECT_EQ(rate, 11025u);
    const int64_t inserted = static_cast<int64_t>(actual.size()) - dictationFrames;
    // The converter steps 8000 → 11025 Hz as 29 input frames per 40 output frames, so 3 s
    // become 24000 × 40 ÷ 29 = 33103 frames, 28 (0.09 %) more than 3 s at 11025 Hz.
    EXPECT_NEAR(static_cast<double>(inserted), 24000.0 * 40 / 29, 2.0);
    EXPECT_NEAR(static_cast<double>(inserted), 3.0 * 11025, 3.0 * 11025 * 0.001);
    ASSERT_GT(inserted, 0);

    // Old sound before and after the insert is untouched.
    for (int64_t i = 0; i < insertFrame; ++i) ASSERT_EQ(actual[i], old[i]) << i;
    const int64_t tailStart = insertFrame + inserted;
    for (int64_t i = insertFrame; i < dictationFrames; ++i) {
        ASSERT_EQ(actual[tailStart + i - insertFrame], old[i]) << i;
    }

    // Upward zero crossings over the inner part of the insert give the tone's frequency at
    // 11025 Hz; an unconverted recording would sound at 440 × 11025 / 8000 ≈ 606 Hz.
    const int64_t margin = 200;
    int crossings = 0;
    for (int64_t i = insertFrame + margin + 1; i < tailStart - margin; ++i) {
        if (actual[i - 1] < 0 && actual[i] >= 0) ++crossings;
    }
    const double seconds = static_cast<double>(inserted - 2 * margin) / 11025.0;
    EXPECT_NEAR(crossings / seconds, toneHz, 5.0);
}

// Cancelling is looked at once the tail is saved: then the dictation is as it was. Once the
// dictation is being cut, a click on Cancel no longer stops the job, so the tail is not lost.
TEST_F(InsertRecordingTest, CancelOnlyStopsTheJobBeforeTheDictationIsCut) {
    const std::vector<Sample> old = PatternFrames(4, 40000);
    const std::vector<Sample> recorded = PatternFrames(5, 24000);
    // Total 2 × 24000 + 24000 + 1 frames: the tail is saved below 24000 / 72001 ≈ 0.333.
    struct Case {
        const char* name;
        double cancelFrom;
        InsertResult result;
    };
    const Case cases[] = {
        {"while the tail is saved", 0.0, InsertResult::Cancelled},
        {"while the recording is inserted", 0.34, InsertResult::Done},
        {"while the tail is put back", 0.67, InsertResult::Done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteWave(m_dictation, 8000, old);
        WriteWave(m_recording, 8000, recorded);
        const std::string before = ReadFile(m_dictation);

        FakeProgress progress(c.cancelFrom);
        ASSERT_EQ(Insert(20000, progress), c.result);
        if (c.result == InsertResult::Cancelled) {
            EXPECT_EQ(ReadFile(m_dictation), before);
            continue;
        }
        ASSERT_GT(progress.fractions.back(), c.cancelFrom);
        std::vector<Sample> expected(old.begin(), old.begin() + 16000);
        expected.insert(expected.end(), recorded.begin(), recorded.end());
        expected.insert(expected.end(), old.begin() + 16000, old.end());
        EXPECT_EQ(FirstDifference(ReadWave(m_dictation), expected), -1);
    }
}

// A disk with no room beyond the dictation's present size: the tail is saved, but the
// dictation cannot grow. The job reports it, and the tail and the recording stay whole.
TEST_F(InsertRecordingTest, DiskFullWhileRewritingTheDictationIsIncomplete) {
    const std::vector<Sample> old = PatternFrames(8, 20000);
    struct Case {
        const char* name;
        int64_t insertFrame;  // at 8000 Hz
        int64_t recordingFrames;
    };
    const Case cases[] = {
        {"while the recording is written", 15000, 10000},
        {"while the tail is put back", 2000, 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Sample> recorded = PatternFrames(9, c.recordingFrames);
        WriteWave(m_dictation, 8000, old);
        WriteWave(m_recording, 8000, recorded);
        const std::string recordingBefore = ReadFile(m_recording);
        const uint64_t limit = std::filesystem::file_size(m_dictation);

        int result = -1;
        ASSERT_TRUE(testing_support::RunWithFileSizeLimit<int>(
            limit,
            [&] {
                FakeProgress progress;
                return static_cast<int>(Insert(c.insertFrame * 10000 / 8000, progress));
            },
            result));
        EXPECT_EQ(result, static_cast<int>(InsertResult::Incomplete));

        EXPECT_EQ(ReadWave(m_tail), std::vector<Sample>(old.begin() + c.insertFrame, old.end()));
        EXPECT_EQ(ReadFile(m_recording), recordingBefore);
        // The dictation reads as far as it could be written, no further.
        std::vector<Sample> whole(old.begin(), old.begin() + c.insertFrame);
        whole.insert(whole.end(), recorded.begin(), recorded.end());
        whole.insert(whole.end(), old.begin() + c.insertFrame, old.end());
        const std::vector<Sample> dictation = ReadWave(m_dictation);
        EXPECT_GE(dictation.size(), static_cast<size_t>(c.insertFrame));
        ASSERT_LT(dictation.size(), whole.size());
        whole.resize(dictation.size());
        EXPECT_EQ(FirstDifference(dictation, whole), -1);
        EXPECT_EQ(std::filesystem::file_size(m_dictation), 46 + 2 * dictation.size());
    }
}

TEST_F(InsertRecordingTest, FailsWithoutTouchingTheDictation) {
    struct Case {
        const char* name;
        bool dictationExists;
        std::string dictationBytes;  // empty: our own 16-bit mono file
        int recordingChannels;       // 0: no recording file
        std::string tail;            // empty: the fixture's work file
    };
    const std::string foreignHeader = wb::PcmWave(1, 8000, 16, wb::Pcm16({16, -32, 48, -64}));
    const std::string eightBit = wb::PcmWave(1, 8000, 8, std::string(100, '\x40'));
    const Case cases[] = {
        {"no dictation", false, {}, 1, {}},
        {"no recording", true, {}, 0, {}},
        {"dictation with a 44-byte header", true, foreignHeader, 1, {}},
        {"8-bit dictation", true, eightBit, 1, {}},
        {"stereo recording", true, {}, 2, {}},
        {"work file cannot be made", true, {}, 1, m_folder.Path("missing/tail.wav")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_dictation);
        std::filesystem::remove(m_recording);
        if (c.dictationExists && c.dictationBytes.empty()) {
            WriteWave(m_dictation, 8000, PatternFrames(6, 20000));
        } else if (c.dictationExists) {
            WriteFile(m_dictation, c.dictationBytes);
        }
        if (c.recordingChannels > 0) {
            WriteWave(m_recording, 8000, PatternFrames(7, 6000L * c.recordingChannels),
                      c.recordingChannels);
        }
        const std::string before = ReadFile(m_dictation);

        FakeProgress progress;
        EXPECT_EQ(audio::InsertRecording(m_dictation, m_recording, 10000,
                                         c.tail.empty() ? m_tail : c.tail, progress),
                  InsertResult::Failed);
        EXPECT_EQ(std::filesystem::exists(m_dictation), c.dictationExists);
        EXPECT_EQ(ReadFile(m_dictation), before);
    }
}

}  // namespace
