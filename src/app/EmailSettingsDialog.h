#pragma once

#include "store/Installation.h"
#include "ui/LDialog.h"

namespace ui {
struct DialogTemplate;
}

namespace app {

// "Advanced Email Settings" (template 16): how e-mail leaves this computer, for all users
// (section "email" of settings.ini). The local mail agent (101, "usemapi" true, also when the
// key is absent) or the program's own SMTP client (102) with the mail host (103, enabled only
// with SMTP). OK writes both keys; with SMTP and an empty host it then says so and stays open.
// A settings file that cannot be written is reported and the dialog stays open. Help opens
// topic 104. Main thread; the installation must outlive the dialog.
class EmailSettingsDialog final : public ui::LDialog {
  public:
    static constexpr int kTemplateId = 16;
    static constexpr int kMailAgentId = 101;
    static constexpr int kSmtpId = 102;
    static constexpr int kMailHostId = 103;

    static constexpr const char* kTitle = "Advanced Email Settings";
    static constexpr const char* kEmptyHostText =
        "You must enter a mail host name to use the simple SMTP option (eg. mail.example.com).";
    static constexpr const char* kCannotWriteText = "The e-mail settings could not be saved.";

    explicit EmailSettingsDialog(const store::Installation& installation);

    static const ui::DialogTemplate& Template();
    // Runs the dialog modally over `owner`; true when it was left with OK.
    bool Run(QWidget* owner);

    void OnInitDialog() override;
    bool OnOK() override;
    void OnHelp() override;
    void UpdateControls() override;

  private:
    const store::Installation& m_installation;
};

}  // namespace app
