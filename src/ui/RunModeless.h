#pragma once

class QWidget;

namespace ui {

class LModelessDialog;
struct DialogTemplate;

// Runs `dialog` in a message loop of its own until its window is gone; the program's main
// window runs this way, so its loop is the program's main loop. While the loop is the innermost
// one, every key event passes the dialog's PreTranslateMessage first. `owner` (may be null) is
// disabled for the run and then enabled, activated and given the focus.
//
// False at once when the dialog already has a window (no second window is made) or the window
// cannot be created; otherwise true, however the dialog ended. A quit request
// (PostQuitMessage) ends the innermost running loop only; a window still open then is
// destroyed before returning, so it never outlives the run of its object.
bool RunModeless(LModelessDialog& dialog, QWidget* owner, const DialogTemplate& dialogTemplate);

// Asks the innermost running modeless loop to end (any thread). When none is running, the
// next one to start ends at once.
void PostQuitMessage();

}  // namespace ui
