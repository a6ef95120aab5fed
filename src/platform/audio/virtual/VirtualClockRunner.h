#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/audio/virtual/VirtualAudioBackend.h"

namespace platform::audio {

// Drives a VirtualAudioBackend in real time: a thread of its own advances the backend's clock
// by the wall-clock time that has passed, every `stepMs` milliseconds, from Start until Stop
// (or destruction). For running the program or the tool without a sound card; tests advance
// the clock by hand instead. The backend must outlive the runner.
class VirtualClockRunner {
  public:
    explicit VirtualClockRunner(VirtualAudioBackend& backend, int stepMs = 10);
    ~VirtualClockRunner();
    VirtualClockRunner(const VirtualClockRunner&) = delete;
    VirtualClockRunner& operator=(const VirtualClockRunner&) = delete;

    // Starts the thread unless it runs; false when it could not be created.
    [[nodiscard]] bool Start();
    void Stop();

  private:
    void Run();

    VirtualAudioBackend& m_backend;
    const int m_stepMs;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
};

}  // namespace platform::audio
