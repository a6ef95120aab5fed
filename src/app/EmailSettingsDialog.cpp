#include "app/EmailSettingsDialog.h"

#include <QLineEdit>

#include <string>

#include "app/HelpTopics.h"
#include "app/MailTestRunner.h"
#include "send/EmailSettings.h"
#include "send/MailTest.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"
#include "ui/DialogHost.h"
#include "ui/DialogTemplate.h"
#include "ui/ModalDialogs.h"

namespace app {
namespace {

using ui::ControlKind;
namespace keys = store::settings_ini;

// Host and user names longer than a profile value can hold are not accepted; a password
// (kept in a file of its own) may be as long.
constexpr int kMaxFieldCharacters = static_cast<int>(store::kMaxValueLength);

void LimitEdit(QWidget* control) {
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->setMaxLength(kMaxFieldCharacters);
}

}  // namespace

EmailSettingsDialog::EmailSettingsDialog(const store::Installation& installation)
    : m_installation(installation) {}

EmailSettingsDialog::~EmailSettingsDialog() {
    StopTest();
}

const ui::DialogTemplate& EmailSettingsDialog::Template() {
    using Dialog = EmailSettingsDialog;
    static const ui::DialogTemplate dialogTemplate{
        .id = kTemplateId,
        .caption = kTitle,
        .rect = {0, 0, 360, 166},
        .style = ui::kDialogCentered,
        .fontPoints = 9,
        .controls =
            {
                {.kind = ControlKind::kGroupBox, .rect = {7, 4, 346, 136}, .text = "Email"},
                {.kind = ControlKind::kRadioButton,
                 .id = kMailAgentId,
                 .rect = {14, 16, 334, 10},
                 .text = "Use the local mail agent (sendmail) to send email with email software "
                         "(eg. Postfix, Exim etc.)"},
                {.kind = ControlKind::kRadioButton,
                 .id = kSmtpId,
                 .rect = {14, 30, 334, 10},
                 .text = "Use Internal Simple SMTP to send email direct to mail server."},
                {.kind = ControlKind::kStatic,
                 .rect = {26, 46, 200, 9},
                 .text = "SMTP Mail Host (eg. mail.example.com)"},
                {.kind = ControlKind::kEdit, .id = kMailHostId, .rect = {26, 57, 200, 12}},
                {.kind = ControlKind::kCheckBox,
                 .id = kUseTlsId,
                 .rect = {26, 74, 200, 10},
                 .text = "Use a secure connection (TLS)"},
                {.kind = ControlKind::kStatic, .rect = {26, 91, 60, 9}, .text = "User Name"},
                {.kind = ControlKind::kEdit, .id = Dialog::kUserId, .rect = {90, 89, 136, 12}},
                {.kind = ControlKind::kStatic, .rect = {26, 107, 60, 9}, .text = "Password"},
                {.kind = ControlKind::kEdit,
                 .id = Dialog::kPasswordId,
                 .rect = {90, 105, 136, 12},
                 .style = ui::kPassword},
                {.kind = ControlKind::kPushButton,
                 .id = kSendTestId,
                 .rect = {26, 121, 90, 14},
                 .text = kSendTestText},
                {.kind = ControlKind::kPushButton,
                 .id = ui::kIdOk,
                 .rect = {195, 146, 50, 14},
                 .text = "OK",
                 .style = ui::kDefaultButton},
                {.kind = ControlKind::kPushButton,
                 .id = ui::kIdCancel,
                 .rect = {249, 146, 50, 14},
                 .text = "Cancel"},
                {.kind = ControlKind::kPushButton,
                 .id = ui::kIdHelp,
                 .rect = {303, 146, 50, 14},
                 .text = "Help"},
            },
    };
    return dialogTemplate;
}

bool EmailSettingsDialog::Run(QWidget* owner) {
    return ui::RunModal(*this, owner, Template()) == ui::kResultOk;
}

void EmailSettingsDialog::OnInitDialog() {
    const send::EmailSettings settings =
        send::ReadEmailSettings(m_installation.settingsFile, m_installation.dataFolder);
    SetChecked(settings.useMapi ? kMailAgentId : kSmtpId, true);
    for (int id : {kMailHostId, kUserId, kPasswordId}) LimitEdit(Control(id));
    SetControlText(kMailHostId, settings.mailHost);
    SetChecked(kUseTlsId, settings.useTls);
    SetControlText(kUserId, settings.user);
    SetControlText(kPasswordId, settings.password);
}

void EmailSettingsDialog::UpdateControls() {
    const bool smtp = IsChecked(kSmtpId);
    for (int id : {kMailHostId, kUseTlsId, kUserId, kPasswordId}) EnableControl(id, smtp);
    EnableControl(kSendTestId, smtp && !m_testRunning);
    SetControlText(kSendTestId, m_testRunning ? kSendingText : kSendTestText);
}

void EmailSettingsDialog::OnCommand(int id, int) {
    if (id == kSendTestId) SendTestMessage();
}

bool EmailSettingsDialog::OnOK() {
    send::EmailSettings settings;
    settings.useMapi = !IsChecked(kSmtpId);
    settings.mailHost = GetControlText(kMailHostId);
    settings.useTls = IsChecked(kUseTlsId);
    settings.user = GetControlText(kUserId);
    settings.password = GetControlText(kPasswordId);
    if (!send::WriteEmailSettings(m_installation.settingsFile, m_installation.dataFolder,
                                  settings)) {
        ui::ShowMessageBox(Window(), kCannotWriteText, kTitle, ui::kMbOk | ui::kMbIconExclamation);
        return false;
    }
    if (!settings.useMapi && settings.mailHost.empty()) {
        ui::ShowMessageBox(Window(), kEmptyHostText, "Error", ui::kMbOk | ui::kMbIconExclamation);
        return false;
    }
    StopTest();
    return true;
}

bool EmailSettingsDialog::OnCancel() {
    StopTest();
    return true;
}

void EmailSettingsDialog::OnDestroy() {
    StopTest();
}

void EmailSettingsDialog::OnHelp() {
    OpenHelpTopic(kHelpRecipientProperties, Window());
}

void EmailSettingsDialog::SendTestMessage() {
    if (m_testRunning) return;
    send::EmailSettings settings;
    settings.useMapi = false;
    settings.mailHost = GetControlText(kMailHostId);
    settings.useTls = IsChecked(kUseTlsId);
    settings.user = GetControlText(kUserId);
    settings.password = GetControlText(kPasswordId);
    if (settings.mailHost.empty()) {
        ui::ShowMessageBox(Window(), kEmptyHostText, "Error", ui::kMbOk | ui::kMbIconExclamation);
        return;
    }
    const std::string own = store::ReadText(m_installation.user.userFile, store::user_dat::kEmail);
    if (own.empty()) {
        ui::ShowMessageBox(Window(), kNoOwnAddressText, kTestTitle,
                           ui::kMbOk | ui::kMbIconExclamation);
        return;
    }
    const std::string host = settings.mailHost;
    const bool started = MailTestRunner::Instance().Start(
        send::MailTestMessage(host, own, own), send::SmtpOptionsFor(settings),
        [this, own, host](const send::MailTestWorker::Outcome& outcome) {
            TestEnded(outcome, own, host);
        });
    if (!started) {
        ui::ShowMessageBox(Window(), kTestBusyText, kTestTitle, ui::kMbOk | ui::kMbIconExclamation);
        return;
    }
    m_testRunning = true;
}

void EmailSettingsDialog::TestEnded(const send::MailTestWorker::Outcome& outcome,
                                    const std::string& to, const std::string& host) {
    m_testRunning = false;
    UpdateControls();
    if (outcome.result == send::SendResult::kStopped) return;
    if (outcome.result == send::SendResult::kSent) {
        std::string text(kTestSentFormat);
        text.replace(text.find("%s"), 2, to);
        text.replace(text.find("%s"), 2, host);
        ui::ShowMessageBox(Window(), text, kTestTitle, ui::kMbOk | ui::kMbIconInformation);
        return;
    }
    const std::string text =
        std::string(kTestFailedText) + "\n\n" +
        (outcome.error.empty() ? "The mail host did not accept it." : outcome.error);
    ui::ShowMessageBox(Window(), text, kTestTitle, ui::kMbOk | ui::kMbIconExclamation);
}

void EmailSettingsDialog::StopTest() {
    if (!m_testRunning) return;
    m_testRunning = false;
    MailTestRunner::Instance().Cancel();
}

}  // namespace app
