#include "control/ControlCommandTable.h"

namespace control {

std::optional<ControlCommandEntry> FindControlCommand(ControlCommand index) {
    if (index < 0 || index >= kControlCommandCount) return std::nullopt;
    return kControlCommands[static_cast<size_t>(index)];
}

}  // namespace control
