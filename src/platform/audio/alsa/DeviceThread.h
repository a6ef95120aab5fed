#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace platform::audio {

// The end of a device thread, which may get stuck inside ALSA: the device thread says when it
// has ended, and the owner waits for that a bounded time, then leaves a stuck thread behind.
// The thread keeps its share of the state (a shared_ptr) and closes the device when it gets out.
class DeviceThreadEnd {
  public:
    // On the device thread, as its last step; `mutex` guards the device's state.
    void Signal(std::mutex& mutex) {
        std::lock_guard lock(mutex);
        m_ended = true;
        m_changed.notify_all();
    }
    // On the owner's thread: joins the thread when it ends within the time-out, else detaches.
    void JoinOrLeave(std::mutex& mutex, std::thread& thread) {
        constexpr auto kEndWait = std::chrono::milliseconds(1000);
        bool ended;
        {
            std::unique_lock lock(mutex);
            ended = m_changed.wait_for(lock, kEndWait, [&] { return m_ended; });
        }
        if (ended)
            thread.join();
        else
            thread.detach();
    }

  private:
    std::condition_variable m_changed;
    bool m_ended = false;
};

// Starts a device's thread running `run(state)`; false when the system refuses a thread.
template <typename Run, typename State>
bool StartDeviceThread(std::thread& thread, Run run, const State& state) {
    try {
        thread = std::thread(run, state);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

}  // namespace platform::audio
