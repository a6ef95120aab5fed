#pragma once

#include "ui/LDialog.h"

namespace ui {

// A dialog that runs beside others with a message loop of its own (RunModeless): OK and Cancel
// destroy its window when OnOK or OnCancel agree, and every key event passes its
// PreTranslateMessage before the widgets see it while its loop is the innermost one.
class LModelessDialog : public LDialog {
  public:
    intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

    // Key messages (kKeyDownMessage … kSysKeyUpMessage, wParam the virtual-key code) for
    // `window`, the widget the key is meant for. True consumes the key: no widget sees it.
    virtual bool PreTranslateMessage(QWidget* window, uint32_t message, uintptr_t wParam,
                                     intptr_t lParam) = 0;
};

}  // namespace ui
