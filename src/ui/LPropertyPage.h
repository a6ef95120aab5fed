#pragma once

#include "ui/LDialog.h"

namespace ui {

// A dialog shown as a page of a property sheet (PropertySheetWindow). The sheet's OK asks each
// page through OnOK (false keeps the sheet open on that page), its Help button calls OnHelp,
// and leaving a page is always allowed. Pages have no OK and Cancel of their own: those
// commands are swallowed.
class LPropertyPage : public LDialog {
  public:
    intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;
};

}  // namespace ui
