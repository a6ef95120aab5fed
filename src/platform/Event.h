#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace platform {

// A manual-reset event: once set it stays set, waking every waiter, until reset.
class Event {
  public:
    void Set() {
        {
            std::lock_guard lock(m_mutex);
            m_set = true;
        }
        m_changed.notify_all();
    }
    void Reset() {
        std::lock_guard lock(m_mutex);
        m_set = false;
    }
    bool IsSet() const {
        std::lock_guard lock(m_mutex);
        return m_set;
    }
    // Waits until the event is set or the time-out (ms) passes; returns whether it is set.
    bool Wait(int timeoutMs) const {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                  [&] { return m_set; });
    }

  private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_set = false;
};

}  // namespace platform
