#pragma once

#include <cstdint>
#include <functional>

#include "control/ControlCommandSink.h"

namespace control {

// Press and release of hot-key commands. The window system reports a hot key when its
// combination goes down and again at each keyboard repeat while it is held, but never its
// release; so the release is taken to be when the reports stop. The first report presses the
// key's command and waits kFirstWaitMs (longer than the keyboard's delay before it repeats);
// every later report, of this or any other hot key, waits kRepeatWaitMs more; when the wait
// runs out the command is released with the hot-key hold threshold. A tapped hot key is thus
// released within the threshold and latches Record or Play; one held past it stops on release.
// A command without a release runs again at each report. One command is active at a time.
//
// The caller owns the release timer: each call says for how long to start it.
class HotKeyCommands {
  public:
    static constexpr int kFirstWaitMs = 600;
    static constexpr int kRepeatWaitMs = 250;
    static constexpr ControlCommand kNoneActive = -1;

    // A report of hot key `identifier`; `assignment(identifier)` is its command, asked for only
    // when no command is active. Returns the milliseconds to (re)start the release timer for,
    // or 0 when no timer must run.
    int OnHotKey(int identifier, const std::function<ControlCommand(int)>& assignment,
                 ControlCommandSink& sink);
    // The release timer ran out (the caller has stopped it).
    void OnReleaseTimer(ControlCommandSink& sink);

    // While true, the window's own key-ups are left alone: a hot key that is also one of its
    // keys must not be released twice.
    bool Active() const { return m_active != kNoneActive; }
    ControlCommand ActiveCommand() const { return m_active; }

  private:
    ControlCommand m_active = kNoneActive;
};

}  // namespace control
