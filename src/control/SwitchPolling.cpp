#include "control/SwitchPolling.h"

namespace control {

void SwitchPolling::Sample(SwitchMask mask, const Assignment& assignment,
                           ControlCommandSink& sink) {
    if (mask == m_last) return;
    for (int i = 0; i < kSwitchCount; ++i) {
        const auto bit = static_cast<SwitchMask>(1u << i);
        if (((mask ^ m_last) & bit) == 0) continue;
        const ControlCommand command = assignment(i);
        if ((mask & bit) != 0)
            static_cast<void>(sink.PressControlCommand(command));
        else
            sink.ReleaseControlCommand(command, kKeyAndPedalHoldMs);
    }
    m_last = mask;
}

}  // namespace control
