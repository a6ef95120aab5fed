#pragma once

#include "audio/PlaybackWait.h"
#include "platform/audio/virtual/VirtualClock.h"

namespace testing_support {

// Lets the player's worker wait on a virtual device clock, so a test moves the worker's time
// by hand and learns from VirtualClock::WaitUntilIdle when it has caught up.
class ClockPlaybackWait final : public audio::PlaybackWait {
  public:
    explicit ClockPlaybackWait(platform::audio::VirtualClock& clock) : m_clock(clock) {}

    void WorkerStarting() override { m_clock.WorkerStarting(); }
    void WorkerEnded() override { m_clock.WorkerEnded(); }
    bool Wait(const platform::Event& finished, int timeoutMs) override {
        return m_clock.WaitForEvent(finished, timeoutMs);
    }
    void Signal(platform::Event& finished) override {
        finished.Set();
        m_clock.Notify();
    }

  private:
    platform::audio::VirtualClock& m_clock;
};

}  // namespace testing_support
