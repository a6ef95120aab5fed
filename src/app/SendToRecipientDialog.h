#pragma once

#include <cstdint>
#include <optional>

#include "store/Installation.h"
#include "ui/LDialog.h"

class QWidget;

namespace ui {
struct DialogTemplate;
}

namespace app {

// "Send To Recipient" (template 11): the current user's Typist Recipients in number order,
// the default one marked and selected; "&Send" (or a double-click on a line) picks the selected
// one, and does nothing without a selection. Main thread.
class SendToRecipientDialog final : public ui::LDialog {
  public:
    static constexpr int kTemplateId = 11;
    static constexpr int kRecipientListId = 101;

    explicit SendToRecipientDialog(const store::Installation& installation);

    static const ui::DialogTemplate& Template();

    // Runs the dialog modally over `owner`; the chosen recipient's number, or nothing when
    // the author cancelled.
    std::optional<int32_t> Run(QWidget* owner);

    void OnInitDialog() override;
    bool OnOK() override;
    void OnCommand(int id, int code) override;  // a double-click on a line sends, as "&Send"

  private:
    const store::Installation& m_installation;
    std::optional<int32_t> m_chosen;
};

// The small window "Adding dictation to background send process. Please wait..." (template 9),
// shown over `owner` for `shownMs` while the window underneath takes no input, then removed.
void ShowSendingNotice(QWidget* owner, int shownMs);

}  // namespace app
