#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "DictationTestUser.h"
#include "audio/WaveFile.h"
#include "store/DictationFiles.h"
#include "store/RecordingRepair.h"
#include "support/RunProgram.h"

namespace {

using testing_support::DictationTestUser;

constexpr uint32_t kRate = 8000;
constexpr int kBlockFrames = 800;  // what the recorder writes at a time at 8000 Hz
constexpr int kBlocks = 600;       // a minute, past several refreshes of the header

audio::Sample RampAt(int64_t frame) {
    return static_cast<audio::Sample>((frame % 1000) * 16);
}

// A recording in a process of its own: it says so once its first block is written, then
// writes the rest of a minute as fast as it can and waits to be killed.
[[noreturn]] void Record(const std::string& path, int ready) {
    const audio::AudioSinkPtr sink = audio::CreateWaveSink(path, kRate, 0, 16, 1);
    std::vector<audio::Sample> block(kBlockFrames);
    for (int b = 0; b < kBlocks; ++b) {
        for (int i = 0; i < kBlockFrames; ++i) block[i] = RampAt(int64_t{b} * kBlockFrames + i);
        sink->Write(block.data(), kBlockFrames);
        if (b == 0 && ::write(ready, "r", 1) != 1) ::_exit(4);
        ::usleep(50);
    }
    for (;;) ::pause();
}

// A recording killed at a random moment keeps every frame it wrote, and once repaired its
// header says so: sox reads it without a word, and the samples are the ones recorded.
TEST(RecordingCrash, AKilledRecordingReadsToItsLastFrameInEveryProgram) {
    if (::access("/usr/bin/sox", X_OK) != 0) GTEST_SKIP() << "sox is not installed";
    DictationTestUser t;
    std::mt19937 random(4711);
    int cut = 0;
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE(round);
        const std::string path = t.Current(store::DictationBaseName(round + 1) + ".wav");
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) Record(path, ready[1]);
        char byte = 0;
        ASSERT_EQ(::read(ready[0], &byte, 1), 1);
        ::close(ready[0]);
        ::close(ready[1]);
        ::usleep(static_cast<useconds_t>(random() % 60000));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the recording failed on its own";

        const uint64_t size = std::filesystem::file_size(path);
        const auto before = audio::ReadWaveLayout(path);
        ASSERT_TRUE(before);
        if (before->dataStart + before->dataSize > size) ++cut;

        store::RepairRecordings(t.User());

        EXPECT_EQ(std::filesystem::file_size(path), size) << "whole frames were written";
        const auto layout = audio::ReadWaveLayout(path);
        ASSERT_TRUE(layout);
        EXPECT_EQ(layout->dataStart + layout->dataSize, size);
        std::string said;
        EXPECT_EQ(testing_support::RunProgram({"/usr/bin/sox", "-V2", path, "-n"}, &said, true), 0);
        EXPECT_EQ(said, "") << "sox has something to say about the repaired file";

        const audio::AudioSourcePtr source = audio::OpenWaveSource(path);
        ASSERT_TRUE(source);
        const int32_t frames = source->GetLength();
        EXPECT_GE(frames, kBlockFrames) << "the first block was written before the kill";
        std::vector<audio::Sample> samples(audio::kMaxBlockFrames);
        for (int32_t done = 0; done < frames;) {
            const int n = std::min<int32_t>(frames - done, audio::kMaxBlockFrames);
            source->Read(samples.data(), n);
            for (int i = 0; i < n; ++i) ASSERT_EQ(samples[i], RampAt(done + i)) << done + i;
            done += n;
        }
    }
    EXPECT_GT(cut, 0) << "no round cut a recording short";
}

}  // namespace
