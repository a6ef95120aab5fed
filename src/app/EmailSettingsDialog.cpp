#include "app/EmailSettingsDialog.h"

#include <QLineEdit>

#include <string>

#include "app/HelpTopics.h"
#include "platform/ProfileFile.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"
#include "ui/DialogHost.h"
#include "ui/DialogTemplate.h"
#include "ui/ModalDialogs.h"

namespace app {
namespace {

using ui::ControlKind;
namespace keys = store::settings_ini;

// Host names longer than a profile value can hold are not accepted.
constexpr int kMaxHostCharacters = static_cast<int>(store::kMaxValueLength);

}  // namespace

EmailSettingsDialog::EmailSettingsDialog(const store::Installation& installation)
    : m_installation(installation) {}

const ui::DialogTemplate& EmailSettingsDialog::Template() {
    static const ui::DialogTemplate dialogTemplate{
        .id = kTemplateId,
        .caption = kTitle,
        .rect = {0, 0, 280, 112},
        .style = ui::kDialogCentered,
        .fontPoints = 9,
        .controls =
            {
                {.kind = ControlKind::kGroupBox, .rect = {7, 4, 266, 82}, .text = "Email"},
                {.kind = ControlKind::kRadioButton,
                 .id = kMailAgentId,
                 .rect = {14, 16, 254, 10},
                 .text = "Use the local mail agent (sendmail) to send email with email software "
                         "(eg. Postfix, Exim etc.)"},
                {.kind = ControlKind::kRadioButton,
                 .id = kSmtpId,
                 .rect = {14, 30, 254, 10},
                 .text = "Use Internal Simple SMTP to send email direct to mail server."},
                {.kind = ControlKind::kStatic,
                 .rect = {26, 46, 200, 9},
                 .text = "SMTP Mail Host (eg. mail.example.com)"},
                {.kind = ControlKind::kEdit, .id = kMailHostId, .rect = {26, 57, 200, 12}},
                {.kind = ControlKind::kPushButton,
                 .id = ui::kIdOk,
                 .rect = {115, 92, 50, 14},
                 .text = "OK",
                 .style = ui::kDefaultButton},
                {.kind = ControlKind::kPushButton,
                 .id = ui::kIdCancel,
                 .rect = {169, 92, 50, 14},
                 .text = "Cancel"},
                {.kind = ControlKind::kPushButton,
                 .id = ui::kIdHelp,
                 .rect = {223, 92, 50, 14},
                 .text = "Help"},
            },
    };
    return dialogTemplate;
}

bool EmailSettingsDialog::Run(QWidget* owner) {
    return ui::RunModal(*this, owner, Template()) == ui::kResultOk;
}

void EmailSettingsDialog::OnInitDialog() {
    const std::string& file = m_installation.settingsFile;
    const bool agent = store::ReadBool(file, keys::kUseMapi);
    SetChecked(agent ? kMailAgentId : kSmtpId, true);
    if (auto* host = qobject_cast<QLineEdit*>(Control(kMailHostId)))
        host->setMaxLength(kMaxHostCharacters);
    SetControlText(kMailHostId, store::ReadText(file, keys::kMailHost));
}

void EmailSettingsDialog::UpdateControls() {
    EnableControl(kMailHostId, IsChecked(kSmtpId));
}

bool EmailSettingsDialog::OnOK() {
    const bool smtp = IsChecked(kSmtpId);
    const std::string host = GetControlText(kMailHostId);
    const bool written = platform::profile::Edit(
        m_installation.settingsFile, [&](platform::ProfileDocument& document) {
            document.Set(keys::kUseMapi.section, keys::kUseMapi.key, smtp ? "false" : "true");
            document.Set(keys::kMailHost.section, keys::kMailHost.key, host);
            return true;
        });
    if (!written) {
        ui::ShowMessageBox(Window(), kCannotWriteText, kTitle, ui::kMbOk | ui::kMbIconExclamation);
        return false;
    }
    if (smtp && host.empty()) {
        ui::ShowMessageBox(Window(), kEmptyHostText, "Error", ui::kMbOk | ui::kMbIconExclamation);
        return false;
    }
    return true;
}

void EmailSettingsDialog::OnHelp() {
    OpenHelpTopic(kHelpRecipientProperties, Window());
}

}  // namespace app
