#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/Event.h"

namespace platform::audio {

// The time of the virtual audio devices, in milliseconds from 0. It moves only when the
// backend advances it (by hand in tests, or from a VirtualClockRunner in real time).
//
// Threads that feed the devices (the player's worker) can wait on it in place of the wall
// clock, and they tell it when they start and end. A test then learns, with WaitUntilIdle,
// the moment every such thread has done all it can before the clock moves again, so it never
// has to guess with a sleep. Thread-safe.
class VirtualClock {
  public:
    int64_t Now() const;

    // The backend sets the new time after its devices have moved to it; waiters whose
    // deadline has come, or whose event is now set, wake.
    void SetNow(int64_t nowMs);
    // Wakes waiters after an event they may wait on was set outside SetNow.
    void Notify();

    // Waits until `event` is set or the clock has moved `timeoutMs` beyond now; true when the
    // event is set. Wakes only through SetNow or Notify, so whoever sets the event must call
    // one of them afterwards.
    bool WaitForEvent(const Event& event, int timeoutMs);

    // A feeding thread is about to start (called before it runs, so that no test can find the
    // clock idle in between) and, as its last act, has ended.
    void WorkerStarting();
    void WorkerEnded();

    // Waits until every started feeding thread is blocked in WaitForEvent with nothing to wake
    // it, or has ended. `realTimeoutMs` only guards a test against a thread that never gets
    // there; false when it ran out.
    [[nodiscard]] bool WaitUntilIdle(int realTimeoutMs = 10000);

  private:
    struct Waiter {
        const Event* event;
        int64_t deadline;
    };

    bool Idle() const;  // with m_mutex held

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int64_t m_now = 0;
    int m_busyWorkers = 0;  // started and not waiting
    std::vector<const Waiter*> m_waiters;
};

}  // namespace platform::audio
