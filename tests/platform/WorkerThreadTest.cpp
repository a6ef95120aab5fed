#include "platform/WorkerThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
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
    ~TestWorker() override { EndThread(); }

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

// Each run has a stop request of its own: a run that StopThread gave up on stays asked to
// stop, and no second run starts beside it.
TEST(WorkerThread, AnAbandonedRunStaysStoppedAndNoRunStartsBesideIt) {
    TestWorker worker(true);
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    std::atomic<bool> sawStop{false};
    worker.body = [&, released](TestWorker& self) {
        const int now = ++running;
        if (now > mostAtOnce) mostAtOnce = now;
        released.wait();  // ignores the stop meanwhile
        sawStop = self.StopRequested();
        --running;
    };
    worker.StartThread(0);
    EXPECT_FALSE(worker.StopThread(20));
    EXPECT_FALSE(worker.IsRunning()) << "an abandoned run no longer counts as running";
    const bool startedBeside = worker.StartThread(0);
    release.set_value();
    EXPECT_TRUE(worker.StopThread(5000)) << "a later stop collects the abandoned run";
    EXPECT_FALSE(startedBeside);
    EXPECT_EQ(mostAtOnce, 1);
    EXPECT_TRUE(sawStop) << "the start did not take back the stop request";
    EXPECT_EQ(worker.calls, (std::vector<std::string>{"start", "run", "end"}));

    // Once it has ended, a new run starts, with a stop request of its own.
    std::promise<bool> freshSawStop;
    worker.body = [&](TestWorker& self) { freshSawStop.set_value(self.StopRequested()); };
    EXPECT_TRUE(worker.StartThread(0));
    EXPECT_FALSE(freshSawStop.get_future().get());
    EXPECT_TRUE(worker.StopThread(5000));
}

// A run that ignored the stop may still use the object: destruction waits for it.
TEST(WorkerThread, DestructionWaitsForARunThatStopGaveUpOn) {
    auto worker = std::make_unique<TestWorker>(true);
    std::promise<void> inside;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    worker->body = [&inside, released](TestWorker& self) {
        inside.set_value();
        released.wait();
        self.calls.emplace_back("late");  // the object must still be there
    };
    worker->StartThread(0);
    inside.get_future().wait();
    EXPECT_FALSE(worker->StopThread(20));
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        release.set_value();
    });
    worker.reset();
    releaser.join();
}

}  // namespace
