#pragma once

#include <cstdint>
#include <string_view>

#include "audio/LevelRecord.h"

namespace dock {

// What a DockTransfer shows: the Dock window, or the command-line companion's report. Calls
// come on the thread that runs the transfer, some of them from inside the recorder's reports.
class DockView {
  public:
    virtual ~DockView() = default;

    // The status line (may hold "\n").
    virtual void ShowStatus(std::string_view text) = 0;
    // The Restart button, the recorded time and the level meter are usable or greyed.
    virtual void EnableRestart(bool enable) = 0;
    virtual void EnableElapsed(bool enable) = 0;
    virtual void EnableMeter(bool enable) = 0;
    // The length recorded so far, in ticks (1/10000 s).
    virtual void ShowElapsed(int64_t ticks) = 0;
    // The input levels of the latest block.
    virtual void ShowLevels(const audio::LevelRecord& levels) = 0;
    // The portable has been silent long enough after sound: the transfer should end as with
    // Done. Called from inside a recorder report, so Done must come later (a posted command),
    // never from inside this call.
    virtual void RequestDone() = 0;
};

}  // namespace dock
