#include "control/HotKeyCommands.h"

#include <utility>

namespace control {

int HotKeyCommands::OnHotKey(int identifier, const std::function<ControlCommand(int)>& assignment,
                             ControlCommandSink& sink) {
    if (Active()) return kRepeatWaitMs;
    m_active = assignment(identifier);
    if (!sink.PressControlCommand(m_active)) {
        m_active = kNoneActive;
        return 0;
    }
    return kFirstWaitMs;
}

void HotKeyCommands::OnReleaseTimer(ControlCommandSink& sink) {
    const ControlCommand command = std::exchange(m_active, kNoneActive);
    if (command != kNoneActive) sink.ReleaseControlCommand(command, kHotKeyHoldMs);
}

}  // namespace control
