#pragma once

#include <string>
#include <vector>

#include "control/ControlCommandSink.h"

// Writes down presses ("press 3") and releases ("release 3/820"); a press answers as the
// command table does: a release follows Record, Play, Rewind and Fast Forward.
class RecordingSink final : public control::ControlCommandSink {
  public:
    bool PressControlCommand(control::ControlCommand command) override {
        calls.push_back("press " + std::to_string(command));
        const auto entry = control::FindControlCommand(command);
        return entry && entry->release != control::ReleaseAction::kNone;
    }
    void ReleaseControlCommand(control::ControlCommand command, uint32_t thresholdMs) override {
        calls.push_back("release " + std::to_string(command) + "/" + std::to_string(thresholdMs));
    }
    std::vector<std::string> calls;
};
