#pragma once

#include <functional>

#include "control/ControlCommandSink.h"
#include "control/ControlPort.h"

namespace control {

// Turns the samples of a control port into presses and releases: a switch that closes presses
// its command, one that opens releases it with the pedal's hold threshold. The command of a
// switch is asked for at each of its transitions, so a changed assignment counts from the
// next one. The port is sampled kFirstSampleMs after it opens and then every kSampleMs.
class SwitchPolling {
  public:
    static constexpr int kFirstSampleMs = 500;
    static constexpr int kSampleMs = 50;

    // `assignment(i)` is the command of switch i (0 … 3) now.
    using Assignment = std::function<ControlCommand(int switchIndex)>;

    // Switches 1, 2, 3, 4 are compared in that order with the previous sample.
    void Sample(SwitchMask mask, const Assignment& assignment, ControlCommandSink& sink);
    // Forgets the previous sample (the port was opened again): all switches count as open.
    void Reset() { m_last = 0; }
    SwitchMask Last() const { return m_last; }

  private:
    SwitchMask m_last = 0;
};

}  // namespace control
