/*
 * A thread waits stepMs at a time and, on each wake, advances the backend by the real milliseconds
 * since the thread began, less those already advanced; Stop sets a flag under the mutex, wakes the
 * wait and joins.
 */
#include "platform/audio/virtual/VirtualClockRunner.h"

#include <chrono>
#include <system_error>

namespace platform::audio {

VirtualClockRunner::VirtualClockRunner(VirtualAudioBackend& backend, int stepMs)
    : m_backend(backend), m_stepMs(stepMs < 1 ? 1 : stepMs) {}

VirtualClockRunner::~VirtualClockRunner() {
    Stop();
}

bool VirtualClockRunner::Start() {
    if (m_thread.joinable()) return true;
    {
        std::lock_guard lock(m_mutex);
        // Cleared so that a runner stopped earlier can be started again.
        m_stopping = false;
    }
    try {
        m_thread = std::thread(&VirtualClockRunner::Run, this);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void VirtualClockRunner::Stop() {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void VirtualClockRunner::Run() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    int64_t advancedMs = 0;
    std::unique_lock lock(m_mutex);
    while (
        !m_wake.wait_for(lock, std::chrono::milliseconds(m_stepMs), [&] { return m_stopping; })) {
        // Measured from the start, so that the clock neither drifts nor loses the odd
        // fraction of a millisecond on every step.
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
        // Unlocked during Advance so that Stop can set the flag meanwhile; elapsed 23 after 10
        // already advanced moves the backend by 13.
        lock.unlock();
        m_backend.Advance(elapsed - advancedMs);
        advancedMs = elapsed;
        lock.lock();
    }
}

}  // namespace platform::audio
