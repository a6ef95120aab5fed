#include "control/ControlCommands.h"

namespace control {

bool ControlCommands::ExecuteControlCommand(ControlCommand index, uint32_t nowMs) {
    switch (index) {
        case kOpenMainWindow:
            m_target.RestoreAndActivate();
            return false;
        case kMinimizeMainWindow:
            m_target.Minimize();
            return false;
        case kRecordCommand:
            // A press while already recording (latched) keeps the press time, so its release
            // still measures from the latch and stops.
            if (!m_target.IsRecording()) {
                m_target.Record();
                m_pressTime = nowMs;
            }
            return true;
        case kPlayCommand:
            if (!m_target.IsPlaying()) {
                m_target.Play();
                m_pressTime = nowMs;
            }
            return true;
        case kGoToStartCommand:
            m_target.GoToStart();
            return false;
        case kGoToEndCommand:
            m_target.GoToEnd();
            return false;
        case kNewDictationCommand:
            m_target.NewDictation();
            return false;
        case kSendDictationCommand:
            m_target.SendDictation();
            return false;
        case kRewindCommand:
        case kFastForwardCommand:
            m_target.PressButton(kControlCommands[static_cast<size_t>(index)].buttonId);
            return true;
        default:
            return false;
    }
}

void ControlCommands::ReleaseControlCommand(ControlCommand index, uint32_t thresholdMs,
                                            uint32_t nowMs) {
    switch (index) {
        case kRecordCommand:
        case kPlayCommand: {
            const uint32_t elapsed = nowMs - m_pressTime;
            if (elapsed <= thresholdMs) {
                // A tap: leave it running and move the press time back past the threshold, so
                // the next tap's release finds more than the threshold elapsed and stops, even
                // when it comes within the same millisecond.
                m_pressTime = nowMs - thresholdMs - 1;
            } else {
                m_target.Stop();
            }
            return;
        }
        case kRewindCommand:
        case kFastForwardCommand:
            m_target.ReleaseButton(kControlCommands[static_cast<size_t>(index)].buttonId);
            return;
        default:
            return;
    }
}

}  // namespace control
