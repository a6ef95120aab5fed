#include "send/SendWorker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "store/ProfileValues.h"
#include "support/TestFolder.h"

namespace {

using testing_support::TestFolder;
using testing_support::WriteFile;

// A sender whose outcome per dictation the test scripts; it reports the item's progress in two
// steps and keeps what it was given.
class ScriptedSender : public send::DictationSender {
  public:
    struct Call {
        std::string audioFile;
        double base;
        double share;
    };

    send::SendResult Send(const send::QueueEntry& entry, const send::ItemProgress& item) override {
        {
            std::lock_guard lock(mutex);
            calls.push_back({entry.audioFile, item.base, item.share});
        }
        item.Whole().Report(0.5);
        if (entry.audioFile.find("slow") != std::string::npos) {
            // Works until asked to stop, as a long conversion does.
            while (!item.services.StopRequested()) std::this_thread::yield();
            return send::SendResult::kStopped;
        }
        if (entry.audioFile.find("fail") != std::string::npos) {
            item.services.ReportError("failed: " + entry.audioFile);
            return send::SendResult::kFailed;
        }
        item.Whole().Report(1.0);
        return send::SendResult::kSent;
    }

    std::mutex mutex;
    std::vector<Call> calls;
};

class SendWorkerTest : public testing::Test {
  protected:
    SendWorkerTest()
        : m_installation{m_folder.Path(), m_folder.Path("settings.ini"),
                         platform::Registry({m_folder.Path("m.ini"), {}, m_folder.Path("a.ini")}),
                         store::UserRecordFor(m_folder.Path(), 3)},
          m_queue(m_installation),
          m_worker(m_queue, m_sender) {}

    // Queues a dictation whose info file says "Sending", without starting the worker.
    std::string Queue(const std::string& name) {
        const std::string audio = m_folder.Path(name + ".wav");
        WriteFile(m_folder.Path(name + ".dat"), "[file]\nsendstatus=Sending\n");
        m_queue.EnqueueDictation(audio, 0);
        return audio;
    }
    std::string Status(const std::string& name) {
        return store::ReadText(m_folder.Path(name + ".dat"), "file", "sendstatus");
    }
    void RunToEnd() {
        m_worker.Start();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (m_worker.IsRunning() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_FALSE(m_worker.IsRunning());
    }

    TestFolder m_folder;
    store::Installation m_installation;
    send::SendQueue m_queue;
    ScriptedSender m_sender;
    send::SendWorker m_worker;
};

TEST_F(SendWorkerTest, ABatchOfThreeSharesTheBarAndEndsAtZero) {
    Queue("a");
    Queue("b");
    Queue("c");
    RunToEnd();
    ASSERT_EQ(m_sender.calls.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(m_sender.calls[i].share, 1.0 / 3);
        EXPECT_NEAR(m_sender.calls[i].base, i / 3.0, 1e-12);
    }
    EXPECT_EQ(Status("a"), "Sent");
    EXPECT_EQ(Status("c"), "Sent");
    EXPECT_EQ(m_queue.Count(), 0);
    EXPECT_EQ(m_worker.Progress(), 0.0);
    EXPECT_EQ(m_worker.TakeError(), "");
}

TEST_F(SendWorkerTest, AFailedSendIsMarkedAndTheNextEntryFollows) {
    Queue("fail1");
    Queue("fail2");
    Queue("ok");
    RunToEnd();
    EXPECT_EQ(Status("fail1"), "Send Failed");
    EXPECT_EQ(Status("fail2"), "Send Failed");
    EXPECT_EQ(Status("ok"), "Sent");
    EXPECT_EQ(m_queue.Count(), 0);
    // Only the first error waits for the author; once taken, the next one is kept.
    EXPECT_EQ(m_worker.TakeError(), "failed: " + m_folder.Path("fail1.wav"));
    EXPECT_EQ(m_worker.TakeError(), "");
    m_worker.ReportError("later");
    EXPECT_EQ(m_worker.TakeError(), "later");
}

TEST_F(SendWorkerTest, AStoppedSendStaysAtTheHeadAndIsSentAgainFromTheStart) {
    const std::string slow = Queue("slow");
    Queue("after");
    m_worker.Start();
    while (m_sender.calls.empty()) std::this_thread::yield();
    EXPECT_TRUE(m_worker.Stop(5000));
    EXPECT_EQ(m_queue.Count(), 2);
    EXPECT_EQ(m_queue.Head()->audioFile, slow);
    EXPECT_EQ(Status("slow"), "Sending");
    EXPECT_EQ(Status("after"), "Sending");

    // The next start takes the same entry first.
    m_worker.Start();
    while (m_sender.calls.size() < 2) std::this_thread::yield();
    EXPECT_TRUE(m_worker.Stop(5000));
    EXPECT_EQ(m_sender.calls[1].audioFile, slow);
}

TEST_F(SendWorkerTest, AnEmptyQueueEndsTheThreadAndAnEnqueueCanStartItAgain) {
    RunToEnd();
    EXPECT_TRUE(m_sender.calls.empty());
    Queue("a");
    RunToEnd();
    EXPECT_EQ(Status("a"), "Sent");
}

TEST_F(SendWorkerTest, ADictationRemovedWhileQueuedGetsNoStrayInfoFile) {
    Queue("gone");
    std::filesystem::remove(m_folder.Path("gone.dat"));
    RunToEnd();
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path("gone.dat")));
}

}  // namespace
