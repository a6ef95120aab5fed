#pragma once

#include <cstdint>
#include <string>

#include "ui/LDialog.h"

class QWidget;

namespace ui {
struct DialogTemplate;
}

namespace app {

// The "Select Command" dialog (template 18): the key of hot key `entry`, a button to change
// it (Press Key), and the command to give it. OK writes "commandN" (−1 when none is
// selected); Cancel leaves the command as it was (a changed key stays changed).
class SelectCommandDialog final : public ui::LDialog {
  public:
    static constexpr int kTemplateId = 18;
    static constexpr int kKeyTextId = 101;
    static constexpr int kChangeKeyId = 102;
    static constexpr int kCommandListId = 103;

    SelectCommandDialog(std::string settingsFile, int32_t entry);

    static const ui::DialogTemplate& Template();
    // True when it ended with OK.
    bool Run(QWidget* owner);

    void OnInitDialog() override;
    void OnCommand(int id, int code) override;
    bool OnOK() override;

  private:
    void ShowKey();

    std::string m_settingsFile;
    int32_t m_entry;
};

// The key text of hot key `entry`: "Ctrl+Alt+Shift+" as held, then the key's name.
std::string HotKeyEntryText(const std::string& settingsFile, int32_t entry);

}  // namespace app
