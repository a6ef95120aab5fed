#pragma once

#include "audio/PlaybackWait.h"
#include "platform/audio/virtual/VirtualClock.h"

namespace testing_support {

// Lets the player's worker wait on a virtual device clock, so a test moves the worker's time
// by hand and learns from VirtualClock::WaitUntilIdle when it has caught up.
class ClockPlaybackWait final : public audio::PlaybackWait {
  public:
    // `stopTimeoutMs`: how long the player waits for a worker it asked to stop.
    explicit ClockPlaybackWait(platform::audio::VirtualClock& clock, int stopTimeoutMs = 5000)
        : m_clock(clock), m_stopTimeoutMs(stopTimeoutMs) {}

    void WorkerStarting() override { m_clock.WorkerStarting(); }
    void WorkerEnded() override { m_clock.WorkerEnded(); }
    bool Wait(const platform::Event& finished, int timeoutMs) override {
        return m_clock.WaitForEvent(finished, timeoutMs);
    }
    void Signal(platform::Event& finished) override {
        finished.Set();
        m_clock.Notify();
    }
    int StopTimeoutMs() const override { return m_stopTimeoutMs; }

  private:
    platform::audio::VirtualClock& m_clock;
    int m_stopTimeoutMs;
};

}  // namespace testing_support
