#pragma once

#include <cstdint>

#include "control/ControlCommandTable.h"
#include "control/ControlCommandTarget.h"

namespace control {

// Carries out control commands on the main window: a press runs the command, a release of
// Record or Play decides between push-to-talk (held longer than the threshold: stop) and latch
// (tapped: keep running, and the next tap stops).
//
// Times are milliseconds of a free-running unsigned 32-bit tick counter passed in by the caller;
// differences are taken modulo 2^32, so the counter may wrap. The target is not owned and must
// outlive this object. Main thread only.
class ControlCommands {
  public:
    explicit ControlCommands(ControlCommandTarget& target) : m_target(target) {}

    // The press. Returns true for Record, Play, Rewind and Fast Forward, whose release must
    // follow; false for every other index, including indexes that name no command (they do
    // nothing).
    bool ExecuteControlCommand(ControlCommand index, uint32_t nowMs);

    // The release, with the caller's hold threshold (kKeyAndPedalHoldMs or kHotKeyHoldMs).
    // Does something only for Record, Play, Rewind and Fast Forward.
    void ReleaseControlCommand(ControlCommand index, uint32_t thresholdMs, uint32_t nowMs);

    // When the last Record or Play press started recording or playback; shared by both.
    uint32_t PressTime() const { return m_pressTime; }

  private:
    ControlCommandTarget& m_target;
    uint32_t m_pressTime = 0;
};

}  // namespace control
