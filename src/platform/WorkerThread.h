#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Dispatcher.h"

namespace platform {

// The thread base of the sound player, the background send worker and the status poller.
// A derived object overrides Run (and optionally OnStart / OnEnd), which run in that order on
// the new thread; Run tests StopRequested() between units of work. Progress goes to the
// owning thread as a posted message when it moves by more than 0.04.
//
// One run at a time: each start makes a run with a stop request of its own, which stays
// asked once StopThread has asked it, whatever happens later. A run that StopThread gave up
// waiting for keeps the object from starting another until it has ended.
//
// Start, stop and destruction happen on the owning thread. A run may use the derived object,
// so a derived destructor calls EndThread before its own members go: a run that StopThread
// gave up on may still be going.
class WorkerThread {
  public:
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    virtual ~WorkerThread();

    // Starts a run unless one is going. The priority is relative to normal (−2 lowest … 2
    // highest) and applied on a best-effort basis. True when a run is going afterwards; false
    // when none could start: the thread could not be created, or a run that was asked to stop
    // has not ended yet.
    bool StartThread(int priority);
    // Asks the run to stop and waits up to the time-out. A run that does not end in time is
    // abandoned: StopThread returns false, and the object no longer counts it as running
    // (though no new run starts before it has ended). True when no run is going afterwards.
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

    // On the run's own thread: whether this run has been asked to stop.
    bool StopRequested() const;
    void SetProgress(double value);
    // Stores the progress without the threshold and without a notice.
    void StoreProgress(double value);
    // Posts the notify message, if there is an endpoint, whatever the progress did.
    void PostNotify();

    // Asks the run to stop and waits for it however long it takes. Derived destructors call
    // it before anything the run uses goes away.
    void EndThread();

    virtual void Run() = 0;
    virtual void OnStart() {}
    virtual void OnEnd() {}
    // Called on the owning thread when a stop is requested, so a worker waiting on something
    // of its own (a device event) can be woken.
    virtual void OnStopRequested() {}

  private:
    // One run: its stop request and its end. Shared with the run's thread.
    struct RunControl {
        std::mutex mutex;
        std::condition_variable ended;
        bool finished = false;
        std::atomic<bool> stop{false};
    };

    void ThreadProcedure(std::shared_ptr<RunControl> run, int priority);
    // Asks the current run to stop (once) and wakes the worker.
    void RequestStop();
    // Waits until the deadline (none: for ever) for the current run; joins its thread when it
    // ended.
    bool WaitForRun(const std::chrono::steady_clock::time_point* deadline);

    std::thread m_thread;               // the current run's thread, until joined
    std::shared_ptr<RunControl> m_run;  // the current run

    bool m_hasStopEvent = false;

    std::atomic<double> m_progress{0.0};
    Dispatcher* m_notifyDispatcher = nullptr;
    EndpointId m_notifyEndpoint = kNoEndpoint;
    uint32_t m_notifyMessage = 0;
};

}  // namespace platform
