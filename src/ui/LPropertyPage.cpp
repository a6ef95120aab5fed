#include "ui/LPropertyPage.h"

#include "ui/DialogMessages.h"
#include "ui/NotifyHeader.h"

namespace ui {

intptr_t LPropertyPage::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == kNotifyMessage && lParam != 0) {
        const auto* header = reinterpret_cast<const NotifyHeader*>(lParam);
        switch (header->code) {
            case kPageHelp:
                OnHelp();
                return 1;
            case kPageApply:
                SetMessageResult(OnOK() ? kPageResultNoError : kPageResultInvalidNoChangePage);
                return 1;
            case kPageKillActive:
                SetMessageResult(0);
                return 1;
            default:
                break;
        }
    }
    if (message == kCommandMessage) {
        const int id = CommandId(wParam);
        if (id == kIdOk || id == kIdCancel) return 1;
    }
    return LDialog::HandleMessage(message, wParam, lParam);
}

}  // namespace ui
