#include "send/SendQueue.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "store/ProfileValues.h"
#include "support/TestFolder.h"

namespace {

using testing_support::TestFolder;

class SendQueueTest : public testing::Test {
  protected:
    SendQueueTest()
        : m_installation{m_folder.Path(), m_folder.Path("settings.ini"),
                         platform::Registry({m_folder.Path("m.ini"), {}, m_folder.Path("a.ini")}),
                         store::UserRecordFor(m_folder.Path(), 12)},
          m_queue(m_installation) {
        m_queue.SetEnqueuedCallback([this] { ++m_started; });
        m_queue.SetErrorCallback([this](std::string_view text) { m_errors.emplace_back(text); });
    }
    std::string Key(const std::string& key) {
        return store::ReadText(m_queue.File(), "bgsend", key);
    }

    TestFolder m_folder;
    store::Installation m_installation;
    send::SendQueue m_queue;
    int m_started = 0;
    std::vector<std::string> m_errors;
};

TEST_F(SendQueueTest, EnqueueWritesTheEntryAndStartsTheWorker) {
    EXPECT_EQ(m_queue.File(), m_folder.Path("bgsend.dat"));
    EXPECT_TRUE(m_queue.EnqueueDictation("/d/00000012/Sent/00000001.wav", 2).Queued());
    EXPECT_EQ(Key("count"), "1");
    EXPECT_EQ(Key("file0"), "/d/00000012/Sent/00000001.wav");
    EXPECT_EQ(Key("sendto0"), m_folder.Path("00000012/rec2.dat"));
    EXPECT_EQ(Key("id0"), "12");
    EXPECT_EQ(m_started, 1);
    const auto head = m_queue.Head();
    ASSERT_TRUE(head);
    EXPECT_EQ(head->recipientFile, m_folder.Path("00000012/rec2.dat"));
    EXPECT_EQ(head->userNumber, 12u);
    EXPECT_TRUE(m_errors.empty());
}

TEST_F(SendQueueTest, ShareShrinksWithTheBatchAndBaseFollowsTheWorkDone) {
    struct Step {
        const char* what;
        double share;
        double base;
    };
    for (int i = 0; i < 3; ++i) m_queue.EnqueueDictation("/a" + std::to_string(i) + ".wav", 0);
    EXPECT_NEAR(m_queue.ItemShare(), 1.0 / 3, 1e-12);
    EXPECT_NEAR(m_queue.ItemBase(), 0.0, 1e-12);

    const Step steps[] = {
        {"one sent", 1.0 / 3, 1.0 / 3}, {"two sent", 1.0 / 3, 2.0 / 3}, {"all sent", 1.0, 0.0}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const std::string headFile = m_queue.Head()->audioFile;
        ASSERT_TRUE(m_queue.RemoveHead());
        EXPECT_NEAR(m_queue.ItemShare(), step.share, 1e-12);
        EXPECT_NEAR(m_queue.ItemBase(), step.base, 1e-12);
        if (auto head = m_queue.Head()) {
            EXPECT_NE(head->audioFile, headFile);
        }
    }
    EXPECT_FALSE(m_queue.Head());
    EXPECT_FALSE(m_queue.RemoveHead());
    EXPECT_EQ(Key("file0"), "") << "the last entry's keys are deleted";
}

TEST_F(SendQueueTest, RemovingTheHeadMovesLaterEntriesForward) {
    for (const char* file : {"/a.wav", "/b.wav", "/c.wav"}) m_queue.EnqueueDictation(file, 1);
    ASSERT_TRUE(m_queue.RemoveHead());
    EXPECT_EQ(Key("count"), "2");
    EXPECT_EQ(Key("file0"), "/b.wav");
    EXPECT_EQ(Key("file1"), "/c.wav");
    EXPECT_EQ(Key("file2"), "");
    EXPECT_EQ(Key("id1"), "12");
}

// A count far beyond the entries the file holds (a damaged file) neither fills the file with
// empty entries nor makes taking the head slow; entries move with their values as they were.
TEST_F(SendQueueTest, TakingTheHeadOfADamagedQueueKeepsItsFileAsItWas) {
    testing_support::WriteFile(m_queue.File(),
                               "[bgsend]\ncount=99999999\nfile0=/a.wav\nFILE1 = /b\r.wav\n"
                               "sendto1=/r.dat\nid1=7\nfile3=/d.wav\nfile01=/odd.wav\n");
    const auto before = std::filesystem::file_size(m_queue.File());
    ASSERT_TRUE(m_queue.RemoveHead());
    EXPECT_EQ(Key("count"), "9999");
    EXPECT_LE(std::filesystem::file_size(m_queue.File()), before);
    const auto entries = m_queue.Entries();
    ASSERT_EQ(entries.size(), 9999u);
    EXPECT_EQ(entries[0].audioFile, "/b\r.wav");
    EXPECT_EQ(entries[0].recipientFile, "/r.dat");
    EXPECT_EQ(entries[0].userNumber, 7u);
    EXPECT_EQ(entries[1].audioFile, "");
    EXPECT_EQ(entries[2].audioFile, "/d.wav");
    EXPECT_EQ(Key("file01"), "/odd.wav") << "not a key of an entry";
}

// At its limit the queue refuses an entry before anything in the file changes; a damaged
// count above the limit counts as full, one below 0 as empty.
TEST_F(SendQueueTest, AFullQueueRefusesBeforeOverwritingAnything) {
    ASSERT_TRUE(store::WriteText(m_queue.File(), "bgsend", "count",
                                 std::to_string(send::kMaxQueueEntries - 1)));
    EXPECT_TRUE(m_queue.HasRoom());
    ASSERT_TRUE(m_queue.EnqueueDictation("/last.wav", 1).Queued());
    EXPECT_EQ(Key("file9999"), "/last.wav");
    EXPECT_EQ(Key("count"), "10000");
    for (const char* count : {"10000", "99999999999"}) {
        SCOPED_TRACE(count);
        ASSERT_TRUE(store::WriteText(m_queue.File(), "bgsend", "count", count));
        const std::string before = testing_support::ReadFile(m_queue.File());
        EXPECT_FALSE(m_queue.HasRoom());
        const store::EnqueueResult result = m_queue.EnqueueDictation("/one.wav", 1);
        EXPECT_EQ(result.kind, store::EnqueueResult::kFull);
        EXPECT_EQ(testing_support::ReadFile(m_queue.File()), before);
    }
    EXPECT_EQ(m_started, 1);
    EXPECT_TRUE(m_errors.empty());

    ASSERT_TRUE(store::WriteText(m_queue.File(), "bgsend", "count", "-5"));
    EXPECT_EQ(m_queue.Count(), 0);
    m_queue.EnqueueDictation("/b.wav", 1);
    EXPECT_EQ(Key("file0"), "/b.wav");
    EXPECT_EQ(Key("count"), "1");
}

TEST_F(SendQueueTest, ClearedQueueKeepsItsKeysAndReusesEntryZero) {
    m_queue.EnqueueDictation("/old.wav", 0);
    ASSERT_TRUE(m_queue.SetQueueCount(0));
    EXPECT_EQ(Key("file0"), "/old.wav");
    EXPECT_FALSE(m_queue.Head());
    m_queue.EnqueueDictation("/new.wav", 0);
    EXPECT_EQ(Key("file0"), "/new.wav");
    EXPECT_EQ(Key("count"), "1");
}

TEST_F(SendQueueTest, UnwritableQueueFileIsReported) {
    std::filesystem::create_directory(m_queue.File());  // a folder where the file should be
    const store::EnqueueResult result = m_queue.EnqueueDictation("/a.wav", 0);
    EXPECT_EQ(result.kind, store::EnqueueResult::kCannotWrite);
    EXPECT_EQ(result.error, EISDIR);
    EXPECT_EQ(send::EnqueueFailureText(result, m_queue.File()),
              "Orvane internal files are read only or corrupt.\n\n" + m_queue.File() +
                  ": Is a directory\n\nThis dictation stays in your list.");
    EXPECT_EQ(m_started, 0) << "nothing was queued";
    EXPECT_TRUE(m_errors.empty()) << "the caller reports it";
    // The worker's changes report through the error callback.
    EXPECT_FALSE(m_queue.SetQueueCount(3));
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_EQ(m_errors[0], send::kQueueFileError);
}

}  // namespace
