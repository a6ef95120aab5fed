#include "platform/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace {

using platform::Dispatcher;
using platform::Message;

constexpr uint32_t kProgressMessage = 0x411;

struct Notices : platform::MessageEndpoint {
    int count = 0;
    void HandleMessage(const Message& m) override {
        EXPECT_EQ(m.message, kProgressMessage);
        ++count;
    }
};

// A worker whose run is given by the test; it records the order of its three operations.
class TestWorker : public platform::WorkerThread {
  public:
    explicit TestWorker(bool withStopEvent) {
        if (withStopEvent) CreateStopEvent();
    }
    ~TestWorker() override { StopThread(5000); }

    std::function<void(TestWorker&)> body;
    std::vector<std::string> calls;
    std::mutex callsMutex;

    using WorkerThread::SetProgress;
    using WorkerThread::StopRequested;

  private:
    void Log(const char* what) {
        std::lock_guard lock(callsMutex);
        calls.emplace_back(what);
    }
    void OnStart() override { Log("start"); }
    void Run() override {
        Log("run");
        if (body) body(*this);
    }
    void OnEnd() override { Log("end"); }
};

TEST(WorkerThread, ProgressNoticesOnlyForMovesAboveTheThreshold) {
    struct Case {
        std::vector<double> reports;
        int notices;
        double progress;  // the last value that moved far enough to be stored
    };
    const Case cases[] = {
        {{0.00, 0.03, 0.05, 0.08, 0.10}, 2, 0.10},  // 0.05 and 0.10
        {{0.50, 0.0}, 2, 0.0},                      // a fall counts too
        {{0.04, 0.08, 0.12}, 1, 0.08},  // compared with the stored value, not the last report
        {{1.0, 0.97, 0.5}, 2, 0.5},
    };
    for (const Case& c : cases) {
        Dispatcher dispatcher;
        Notices notices;
        TestWorker worker(true);
        worker.SetNotify(&dispatcher, dispatcher.Register(&notices), kProgressMessage);
        worker.body = [&](TestWorker& self) {
            for (double value : c.reports) self.SetProgress(value);
        };
        worker.StartThread(-2);
        EXPECT_TRUE(worker.StopThread(5000));
        dispatcher.Pump();
        EXPECT_EQ(notices.count, c.notices);
        EXPECT_DOUBLE_EQ(worker.Progress(), c.progress);
    }
}

TEST(WorkerThread, ProgressWithoutNotifyTargetPostsNothing) {
    TestWorker worker(true);
    worker.body = [](TestWorker& self) { self.SetProgress(0.5); };
    worker.StartThread(0);
    EXPECT_TRUE(worker.StopThread(5000));
    EXPECT_DOUBLE_EQ(worker.Progress(), 0.5);
}

TEST(WorkerThread, SecondStartWhileRunningDoesNothing) {
    TestWorker worker(true);
    std::promise<void> running;
    worker.body = [&](TestWorker& self) {
        running.set_value();
        while (!self.StopRequested()) std::this_thread::yield();
    };
    worker.StartThread(-2);
    running.get_future().wait();
    worker.StartThread(-2);
    EXPECT_TRUE(worker.IsRunning());
    EXPECT_TRUE(worker.StopThread(5000));
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(worker.calls, (std::vector<std::string>{"start", "run", "end"}));

    // After the thread has ended, a new start runs a fresh one on the same object.
    worker.body = nullptr;
    worker.StartThread(-2);
    EXPECT_TRUE(worker.StopThread(5000));
    EXPECT_EQ(worker.calls.size(), 6u);
}

TEST(WorkerThread, WithoutStopEventStopIsAlwaysRequested) {
    TestWorker worker(false);
    std::atomic<bool> sawStop{false};
    worker.body = [&](TestWorker& self) { sawStop = self.StopRequested(); };
    worker.StartThread(0);
    EXPECT_TRUE(worker.StopThread(5000));
    EXPECT_TRUE(sawStop);
    EXPECT_TRUE(TestWorker(false).StopThread(10)) << "stopping with no thread is a no-op";
}

TEST(WorkerThread, AThreadThatIgnoresStopIsAbandonedAfterTheTimeout) {
    TestWorker worker(true);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    worker.body = [released](TestWorker&) { released.wait(); };
    worker.StartThread(0);
    EXPECT_FALSE(worker.StopThread(20));
    EXPECT_FALSE(worker.IsRunning()) << "an abandoned thread no longer counts as running";
    release.set_value();  // let it end so the object can go away
}

}  // namespace
