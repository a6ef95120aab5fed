#include "app/SendToRecipientDialog.h"

#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

#include "send/UserRecipients.h"
#include "ui/DialogMessages.h"
#include "ui/DialogTemplate.h"
#include "ui/MessageLoopFrame.h"
#include "ui/ModalDialogs.h"

namespace app {
namespace {

using ui::ControlKind;

// The notice has nothing to answer; it only stands while the dictation is handed over.
class SendingNotice final : public ui::LDialog {
  public:
    static const ui::DialogTemplate& Template() {
        static const ui::DialogTemplate dialogTemplate{
            .id = 9,
            .caption = "Orvane",
            .rect = {0, 0, 186, 42},
            .style = ui::kDialogCentered,
            .fontPoints = 9,
            .controls =
                {
                    {.kind = ControlKind::kStatic,
                     .rect = {10, 10, 166, 22},
                     .text = "Adding dictation to background send process.\nPlease wait...",
                     .style = ui::kAlignCenter},
                },
        };
        return dialogTemplate;
    }
};

}  // namespace

SendToRecipientDialog::SendToRecipientDialog(const store::Installation& installation)
    : m_installation(installation) {}

const ui::DialogTemplate& SendToRecipientDialog::Template() {
    static const ui::DialogTemplate dialogTemplate{
        .id = kTemplateId,
        .caption = "Send To Recipient",
        .rect = {0, 0, 300, 120},
        .style = ui::kDialogCentered,
        .fontPoints = 9,
        .controls =
            {
                {.kind = ControlKind::kStatic,
                 .rect = {7, 7, 228, 9},
                 .text = "Send the dictation to this Typist Recipient:"},
                {.kind = ControlKind::kListBox, .id = kRecipientListId, .rect = {7, 19, 228, 94}},
                {.kind = ControlKind::kPushButton,
                 .id = ui::kIdOk,
                 .rect = {243, 19, 50, 14},
                 .text = "&Send",
                 .style = ui::kDefaultButton},
                {.kind = ControlKind::kPushButton,
                 .id = ui::kIdCancel,
                 .rect = {243, 37, 50, 14},
                 .text = "Cancel"},
            },
    };
    return dialogTemplate;
}

std::optional<int32_t> SendToRecipientDialog::Run(QWidget* owner) {
    m_chosen.reset();
    if (ui::RunModal(*this, owner, Template()) != ui::kResultOk) return std::nullopt;
    return m_chosen;
}

void SendToRecipientDialog::OnInitDialog() {
    const std::vector<std::string> lines = send::DescribeUserRecipients(m_installation);
    for (size_t i = 0; i < lines.size(); ++i)
        AddListRow(kRecipientListId, {lines[i]}, static_cast<intptr_t>(i));
    if (!lines.empty()) SelectListItem(kRecipientListId, send::DefaultRecipient(m_installation));
}

bool SendToRecipientDialog::OnOK() {
    const int row = Selection(kRecipientListId);
    if (row < 0) return false;
    m_chosen = static_cast<int32_t>(ListRowData(kRecipientListId, row));
    return true;
}

void SendToRecipientDialog::OnCommand(int id, int code) {
    if (id == kRecipientListId && code == ui::kDoubleClick && OnOK()) EndDialog(ui::kResultOk);
}

void ShowSendingNotice(QWidget* owner, int shownMs) {
    SendingNotice notice;
    if (!ui::CreateModeless(notice, owner, SendingNotice::Template())) return;
    QWidget* window = notice.Window();
    // The program goes on (timers, reports) but the author's clicks and keys wait.
    const ui::MessageLoopFrame frame;
    QEventLoop wait;
    QTimer::singleShot(shownMs, &wait, &QEventLoop::quit);
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    notice.DestroyWindow();
    ui::DeleteDestroyedWindow(window);
}

}  // namespace app
