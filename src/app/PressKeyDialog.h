#pragma once

#include <cstdint>
#include <string>

#include "ui/LModelessDialog.h"

class QWidget;

namespace ui {
struct DialogTemplate;
}

namespace app {

// The "Press Key" dialog (template 17): the next key pressed, with the Ctrl, Shift and Alt
// held then, becomes hot key `entry` ("keyN", "keyNmod") at once and closes the dialog. Enter
// cannot be taken; Shift, Ctrl and Alt alone wait for a key; Esc cancels. It runs with a loop
// of its own, which shows it every key before any control does.
class PressKeyDialog : public ui::LModelessDialog {
  public:
    static constexpr int kTemplateId = 17;

    PressKeyDialog(std::string settingsFile, int32_t entry);

    static const ui::DialogTemplate& Template();
    // Runs it until a key is taken or it is cancelled; true when a key was taken.
    bool Run(QWidget* owner);

    bool PreTranslateMessage(QWidget* window, uint32_t message, uintptr_t wParam,
                             intptr_t lParam) override;
    bool Taken() const { return m_taken; }

  protected:
    // The Ctrl (2), Shift (4) and Alt (1) flags held now.
    virtual int32_t HeldModifiers() const;

  private:
    std::string m_settingsFile;
    int32_t m_entry;
    bool m_taken = false;
};

}  // namespace app
