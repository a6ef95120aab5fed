#include "ui/LModelessDialog.h"

#include "ui/DialogMessages.h"

namespace ui {

intptr_t LModelessDialog::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == kCommandMessage) {
        const int id = CommandId(wParam);
        if (id == kIdOk || id == kIdCancel) {
            if (id == kIdOk ? OnOK() : OnCancel()) DestroyWindow();
            return 1;
        }
    }
    return LDialog::HandleMessage(message, wParam, lParam);
}

}  // namespace ui
