#pragma once

#include <cstdint>

#include "control/ControlCommandTable.h"

namespace control {

// Where pedals and hot keys send their commands: the main window, which presses and releases
// them on its transport at the moment of the call (ControlCommands).
class ControlCommandSink {
  public:
    virtual ~ControlCommandSink() = default;
    // True when a release must follow (Record, Play, Rewind, Fast Forward).
    virtual bool PressControlCommand(ControlCommand command) = 0;
    virtual void ReleaseControlCommand(ControlCommand command, uint32_t thresholdMs) = 0;
};

}  // namespace control
