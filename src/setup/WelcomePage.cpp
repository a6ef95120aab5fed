#include "setup/WelcomePage.h"

#include "setup/WelcomeWizard.h"
#include "ui/DialogMessages.h"
#include "ui/NotifyHeader.h"

namespace setup {

void WelcomePage::OnInitDialog() {
    SetControlText(WelcomeWizard::kTextId, WelcomeWizard::PageText(m_index));
    if (m_index > 0) {
        SetControlText(WelcomeWizard::kButtonId, WelcomeWizard::ButtonCaption(m_index));
        EnableControl(WelcomeWizard::kButtonId, m_wizard.HasAction(m_index));
    }
}

void WelcomePage::OnCommand(int id, int code) {
    if (id == WelcomeWizard::kButtonId && code == ui::kButtonClicked) m_wizard.ButtonPressed(*this);
}

intptr_t WelcomePage::HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message == ui::kNotifyMessage && lParam != 0 &&
        reinterpret_cast<const ui::NotifyHeader*>(lParam)->code == ui::kPageSetActive) {
        SetMessageResult(0);
        m_wizard.PageActivated(*this);
        return 1;
    }
    return LPropertyPage::HandleMessage(message, wParam, lParam);
}

}  // namespace setup
