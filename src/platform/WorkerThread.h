#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Dispatcher.h"

namespace platform {

// The thread base of the sound player, the background send worker and the status poller.
// A derived object overrides Run (and optionally OnStart / OnEnd), which run in that order on
// the new thread; Run tests StopRequested() between units of work. Progress goes to the
// owning thread as a posted message when it moves by more than 0.04.
//
// Start, stop and destruction happen on the owning thread. A derived destructor must call
// StopThread before its own members go away; the base destructor only waits for a thread
// that is somehow still running, since Run may use the derived object.
class WorkerThread {
  public:
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    virtual ~WorkerThread();

    // Starts the thread unless one is still running. The priority is relative to normal
    // (−2 lowest … 2 highest) and applied on a best-effort basis.
    void StartThread(int priority);
    // Asks the thread to stop and waits up to the time-out. A thread that does not end in
    // time is abandoned: StopThread returns, and the object no longer counts it as running.
    // Threads abandoned earlier are waited for too, within the same time-out, so a derived
    // destructor's StopThread also collects them. Returns whether every thread ended.
    bool StopThread(int timeoutMs);
    bool IsRunning() const;

    // Where progress notices go; no endpoint means no notices.
    void SetNotify(Dispatcher* dispatcher, EndpointId endpoint, uint32_t message);
    double Progress() const { return m_progress.load(std::memory_order_relaxed); }

  protected:
    WorkerThread() = default;

    // Derived objects that want to be stopped create the stop event in their constructor.
    // Without one, StopRequested() is always true (a single unit of work, then the end).
    void CreateStopEvent();

    bool StopRequested() const;
    void SetProgress(double value);
    // Stores the progress without the threshold and without a notice.
    void StoreProgress(double value);
    // Posts the notify message, if there is an endpoint, whatever the progress did.
    void PostNotify();

    virtual void Run() = 0;
    virtual void OnStart() {}
    virtual void OnEnd() {}
    // Called on the owning thread when a stop is requested, so a worker waiting on something
    // of its own (a device event) can be woken.
    virtual void OnStopRequested() {}

  private:
    // Shared with the thread so that an abandoned thread never touches freed state of ours
    // once its Run has returned.
    struct Control {
        std::mutex mutex;
        std::condition_variable ended;
        bool finished = false;
    };

    struct Running {
        std::thread thread;
        std::shared_ptr<Control> control;
    };

    void ThreadProcedure(std::shared_ptr<Control> control, int priority);
    // Waits until the deadline for the thread; joins it when it ended.
    static bool WaitFor(Running& running, std::chrono::steady_clock::time_point deadline);

    std::thread m_thread;
    std::shared_ptr<Control> m_control;
    std::vector<Running> m_abandoned;

    bool m_hasStopEvent = false;
    std::atomic<bool> m_stopSignalled{false};

    std::atomic<double> m_progress{0.0};
    Dispatcher* m_notifyDispatcher = nullptr;
    EndpointId m_notifyEndpoint = kNoEndpoint;
    uint32_t m_notifyMessage = 0;
};

}  // namespace platform
