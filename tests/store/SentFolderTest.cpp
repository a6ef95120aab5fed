#include "store/SentFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>

#include "DictationTestUser.h"
#include "audio/PcmWaveHeader.h"
#include "audio/WaveFile.h"
#include "store/DictationFiles.h"
#include "store/DictationRecord.h"
#include "store/ProfileValues.h"

namespace {

using testing_support::DictationTestUser;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Records what it is given, or refuses it as `refusal` says.
struct RecordingQueue : store::DictationQueue {
    std::vector<std::pair<std::string, int32_t>> entries;
    store::EnqueueResult refusal;
    bool HasRoom() override { return refusal.kind != store::EnqueueResult::kFull; }
    store::EnqueueResult EnqueueDictation(const std::string& audioFile,
                                          int32_t recipient) override {
        if (refusal.Queued()) entries.emplace_back(audioFile, recipient);
        return refusal;
    }
};

TEST(SentFolder, MoveToSentMovesMarksAndQueues) {
    DictationTestUser t;
    const int32_t n = store::CreateDictation(t.User());
    ASSERT_TRUE(store::SaveNotes(t.User(), n, "call back"));
    WriteFile(t.Current("00000001.wav"), "audio");
    RecordingQueue queue;
    EXPECT_TRUE(store::MoveToSent(t.User(), n, 2, "Pool (pool@example.org)", queue).Queued());

    EXPECT_TRUE(std::filesystem::is_empty(t.Current()));
    EXPECT_EQ(ReadFile(t.Sent("00000001.wav")), "audio");
    EXPECT_EQ(ReadFile(t.Sent("00000001.txt")), std::string("call back\0", 10));
    const std::string info = t.Sent("00000001.dat");
    EXPECT_EQ(store::ReadText(info, "file", "name"), "Dictation 001");
    EXPECT_EQ(store::ReadText(info, "file", "recipient"), "Pool (pool@example.org)");
    EXPECT_EQ(store::ReadText(info, "file", "sendstatus"), "Sending");
    EXPECT_GT(store::ReadInt(info, "file", "senddate", 0), 0);
    ASSERT_EQ(queue.entries.size(), 1u);
    EXPECT_EQ(queue.entries[0].first, t.Sent("00000001.wav"));
    EXPECT_EQ(queue.entries[0].second, 2);

    store::RecoverFromSent(t.User(), n);
    EXPECT_TRUE(std::filesystem::is_empty(t.Sent()));
    EXPECT_EQ(store::LoadNotes(t.User(), n), "call back");
    EXPECT_EQ(store::ReadText(t.Current("00000001.dat"), "file", "sendstatus"), "Sending")
        << "a recovered dictation keeps its send keys";
}

// A dictation the queue cannot take is neither lost in Sent nor sent later: it stays in
// Current as it was.
TEST(SentFolder, ADictationTheQueueRefusesStaysInCurrentAsItWas) {
    const store::EnqueueResult refusals[] = {{store::EnqueueResult::kFull, 0},
                                             {store::EnqueueResult::kCannotWrite, ENOSPC}};
    for (const store::EnqueueResult& refusal : refusals) {
        SCOPED_TRACE(refusal.kind);
        DictationTestUser t;
        const int32_t n = store::CreateDictation(t.User());
        ASSERT_TRUE(store::SaveNotes(t.User(), n, "call back"));
        WriteFile(t.Current("00000001.wav"), "audio");
        const std::string info = ReadFile(t.Current("00000001.dat"));
        RecordingQueue queue;
        queue.refusal = refusal;
        const store::EnqueueResult result =
            store::MoveToSent(t.User(), n, 2, "Pool (pool@example.org)", queue);
        EXPECT_EQ(result.kind, refusal.kind);
        EXPECT_EQ(result.error, refusal.error);
        EXPECT_TRUE(std::filesystem::is_empty(t.Sent()));
        EXPECT_EQ(ReadFile(t.Current("00000001.wav")), "audio");
        EXPECT_EQ(store::LoadNotes(t.User(), n), "call back");
        EXPECT_EQ(ReadFile(t.Current("00000001.dat")), info) << "no send keys are left";
    }
}

// A recording cut short by a crash leaves for the typist with a header that says what it
// holds.
TEST(SentFolder, ACutRecordingIsSentRepaired) {
    DictationTestUser t;
    const int32_t n = store::CreateDictation(t.User());
    const auto header = audio::MakePcmWaveHeader(1, 8000, 2, 512000);  // 32 s more than held
    WriteFile(t.Current("00000001.wav"),
              std::string(header.begin(), header.end()) + std::string(1000, '\x11'));
    RecordingQueue queue;
    ASSERT_TRUE(store::MoveToSent(t.User(), n, 0, "Pool", queue).Queued());
    const auto layout = audio::ReadWaveLayout(t.Sent("00000001.wav"));
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->dataSize, 1000u);
}

TEST(SentFolder, RecoverReplacesFilesOfTheSameName) {
    DictationTestUser t;
    WriteFile(t.Current("00000003.txt"), std::string("stale\0", 6));
    WriteFile(t.Sent("00000003.txt"), std::string("sent notes\0", 11));
    WriteFile(t.Sent("00000003.dat"), "[file]\nnumber=3\n");
    store::RecoverFromSent(t.User(), 3);
    EXPECT_EQ(store::LoadNotes(t.User(), 3), "sent notes");
    EXPECT_TRUE(std::filesystem::exists(t.Current("00000003.dat")));
}

TEST(SentFolder, CleanOutDeletesFilesOlderThanAboutTenDays) {
    DictationTestUser t;
    WriteFile(t.Sent("00000001.wav"), "old");
    WriteFile(t.Sent("notes.any"), "old too, whatever its extension");
    WriteFile(t.Sent(".hidden"), "kept");
    const int64_t now = std::time(nullptr);
    struct Case {
        double daysLater;
        bool kept;
    };
    for (const Case c : {Case{1.0, true}, Case{9.0, true}, Case{10.5, false}}) {
        SCOPED_TRACE(c.daysLater);
        store::CleanOutSentFolder(t.Sent(), now + static_cast<int64_t>(c.daysLater * 86400));
        EXPECT_EQ(std::filesystem::exists(t.Sent("00000001.wav")), c.kept);
        EXPECT_EQ(std::filesystem::exists(t.Sent("notes.any")), c.kept);
    }
    EXPECT_TRUE(std::filesystem::exists(t.Sent(".hidden")));
}

TEST(SentFolder, FileTimesCountFrom1601In100NanosecondUnits) {
    EXPECT_EQ(store::FileTimeHigh(0), 0x019DB1DEu);  // 1970-01-01 as a file time
    // 2000 units of the upper half are 858,993 seconds and a fraction.
    EXPECT_EQ(store::FileTimeHigh(1700000000) - store::FileTimeHigh(1700000000 - 858994), 2000u);
}

}  // namespace
