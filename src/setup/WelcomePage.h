#pragma once

#include "ui/LPropertyPage.h"

namespace setup {

class WelcomeWizard;

// One page of the welcome wizard: fills its text and button and tells the wizard when it
// becomes current and when its button is pressed.
class WelcomePage final : public ui::LPropertyPage {
  public:
    WelcomePage(WelcomeWizard& wizard, int index) : m_wizard(wizard), m_index(index) {}

    int Index() const { return m_index; }

    void OnInitDialog() override;
    void OnCommand(int id, int code) override;
    intptr_t HandleMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) override;

  private:
    WelcomeWizard& m_wizard;
    int m_index;
};

}  // namespace setup
