#pragma once

#include <cstdint>

namespace ui {

class DialogWindow;

// The object behind a dialog window: every message of the window goes to it, starting with
// kInitDialogMessage once the controls exist. LDialog and LProgressDialog implement it; the
// window calls nothing else on them.
class DialogProcedure {
  public:
    virtual intptr_t DialogMessage(DialogWindow& window, uint32_t message, uintptr_t wParam,
                                   intptr_t lParam) = 0;

  protected:
    ~DialogProcedure() = default;
};

}  // namespace ui
