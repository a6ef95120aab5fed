#include "platform/audio/virtual/VirtualClock.h"

#include <algorithm>
#include <chrono>

namespace platform::audio {

int64_t VirtualClock::Now() const {
    std::lock_guard lock(m_mutex);
    return m_now;
}

void VirtualClock::SetNow(int64_t nowMs) {
    {
        std::lock_guard lock(m_mutex);
        m_now = nowMs;
    }
    m_changed.notify_all();
}

void VirtualClock::Notify() {
    // Taking the lock orders this after a waiter's check of its event, so no wake-up is lost.
    { std::lock_guard lock(m_mutex); }
    m_changed.notify_all();
}

bool VirtualClock::WaitForEvent(const Event& event, int timeoutMs) {
    std::unique_lock lock(m_mutex);
    const Waiter waiter{&event, m_now + timeoutMs};
    m_waiters.push_back(&waiter);
    --m_busyWorkers;
    m_changed.notify_all();
    m_changed.wait(lock, [&] { return event.IsSet() || m_now >= waiter.deadline; });
    m_waiters.erase(std::find(m_waiters.begin(), m_waiters.end(), &waiter));
    ++m_busyWorkers;
    return event.IsSet();
}

void VirtualClock::WorkerStarting() {
    std::lock_guard lock(m_mutex);
    ++m_busyWorkers;
}

void VirtualClock::WorkerEnded() {
    {
        std::lock_guard lock(m_mutex);
        --m_busyWorkers;
    }
    m_changed.notify_all();
}

bool VirtualClock::Idle() const {
    if (m_busyWorkers > 0) return false;
    // A waiter that is about to wake counts as busy: it has work to do at this time.
    return std::none_of(m_waiters.begin(), m_waiters.end(), [&](const Waiter* waiter) {
        return waiter->event->IsSet() || m_now >= waiter->deadline;
    });
}

bool VirtualClock::WaitUntilIdle(int realTimeoutMs) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(realTimeoutMs),
                              [&] { return Idle(); });
}

}  // namespace platform::audio
