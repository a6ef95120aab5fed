#include "app/RecipientListDialog.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "app/HelpTopics.h"
#include "app/RecipientPropertiesDialog.h"
#include "send/RecipientRecord.h"
#include "send/UserRecipients.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"
#include "ui/DialogHost.h"
#include "ui/DialogTemplate.h"
#include "ui/ModalDialogs.h"

namespace app {
namespace {

using ui::ControlKind;

std::string FilePath(const store::Installation& installation, int32_t index) {
    return send::RecipientFilePath(installation.dataFolder, installation.user.number, index);
}

}  // namespace

RecipientListDialog::RecipientListDialog(const store::Installation& installation)
    : m_installation(installation) {}

const ui::DialogTemplate& RecipientListDialog::Template() {
    static const ui::DialogTemplate dialogTemplate{
        .id = kTemplateId,
        .caption = kTitle,
        .rect = {0, 0, 310, 140},
        .style = ui::kDialogCentered,
        .fontPoints = 9,
        .controls =
            {
                {.kind = ControlKind::kStatic,
                 .rect = {7, 7, 230, 9},
                 .text = "&Typist Recipients:"},
                {.kind = ControlKind::kListBox, .id = kRecipientListId, .rect = {7, 19, 230, 114}},
                {.kind = ControlKind::kPushButton,
                 .id = kNewId,
                 .rect = {243, 19, 60, 14},
                 .text = "&New Recipient..."},
                {.kind = ControlKind::kPushButton,
                 .id = kPropertiesId,
                 .rect = {243, 37, 60, 14},
                 .text = "&Properties..."},
                {.kind = ControlKind::kPushButton,
                 .id = kDeleteId,
                 .rect = {243, 55, 60, 14},
                 .text = "&Delete"},
                {.kind = ControlKind::kPushButton,
                 .id = ui::kIdOk,
                 .rect = {243, 83, 60, 14},
                 .text = "OK",
                 .style = ui::kDefaultButton},
                {.kind = ControlKind::kPushButton,
                 .id = ui::kIdCancel,
                 .rect = {243, 101, 60, 14},
                 .text = "Cancel"},
                {.kind = ControlKind::kPushButton,
                 .id = ui::kIdHelp,
                 .rect = {243, 119, 60, 14},
                 .text = "Help"},
            },
    };
    return dialogTemplate;
}

void RecipientListDialog::Run(QWidget* owner) {
    (void)ui::RunModal(*this, owner, Template());
}

void RecipientListDialog::OnInitDialog() {
    Refill();
}

void RecipientListDialog::Refill() {
    ClearList(kRecipientListId);
    const std::vector<std::string> lines = send::DescribeUserRecipients(m_installation);
    for (size_t i = 0; i < lines.size(); ++i)
        AddListRow(kRecipientListId, {lines[i]}, static_cast<intptr_t>(i));
    if (!lines.empty()) SelectListItem(kRecipientListId, send::DefaultRecipient(m_installation));
}

void RecipientListDialog::UpdateControls() {
    const bool selected = Selection(kRecipientListId) >= 0;
    EnableControl(kPropertiesId, selected);
    EnableControl(kDeleteId, selected);
}

void RecipientListDialog::OnCommand(int id, int code) {
    const int row = Selection(kRecipientListId);
    const auto selected = static_cast<int32_t>(row >= 0 ? ListRowData(kRecipientListId, row) : -1);
    if (id == kNewId && code == ui::kButtonClicked) {
        NewRecipient();
    } else if (selected >= 0 && ((id == kPropertiesId && code == ui::kButtonClicked) ||
                                 (id == kRecipientListId && code == ui::kDoubleClick))) {
        EditRecipient(selected);
    } else if (selected >= 0 && id == kDeleteId && code == ui::kButtonClicked) {
        DeleteRecipient(selected);
    }
}

void RecipientListDialog::NewRecipient() {
    const int32_t index = send::RecipientCount(m_installation);
    // A file left at that number (by a count that was lowered by hand) is the starting point.
    send::RecipientRecord record;
    (void)send::LoadRecipient(record, FilePath(m_installation, index));
    if (!RecipientPropertiesDialog(m_installation, record, index).Run(Window())) return;
    if (!store::WriteInt(m_installation.user.userFile, store::user_dat::kSendCount, index + 1)) {
        ui::ShowMessageBox(Window(), kCannotAddText, kTitle, ui::kMbOk | ui::kMbIconExclamation);
    }
    Refill();
}

void RecipientListDialog::EditRecipient(int32_t index) {
    send::RecipientRecord record = send::LoadUserRecipient(m_installation, index);
    if (RecipientPropertiesDialog(m_installation, record, index).Run(Window())) Refill();
}

void RecipientListDialog::DeleteRecipient(int32_t index) {
    if (ui::ShowMessageBox(Window(), kConfirmDeleteText, kConfirmDeleteTitle,
                           ui::kMbOkCancel | ui::kMbIconExclamation) != ui::kResultOk)
        return;
    const int32_t count = send::RecipientCount(m_installation);
    bool moved = true;
    for (int32_t i = index; i + 1 < count; ++i) {
        // Renaming over the older file replaces it in one step; where the later file is
        // missing, the place is left empty, as it was.
        const std::string from = FilePath(m_installation, i + 1);
        const std::string to = FilePath(m_installation, i);
        if (std::rename(from.c_str(), to.c_str()) == 0) continue;
        if (errno == ENOENT) {
            (void)std::remove(to.c_str());
        } else {
            moved = false;
        }
    }
    (void)std::remove(FilePath(m_installation, count - 1).c_str());
    if (!store::WriteInt(m_installation.user.userFile, store::user_dat::kSendCount, count - 1) ||
        !moved) {
        ui::ShowMessageBox(Window(), kCannotDeleteText, kTitle, ui::kMbOk | ui::kMbIconExclamation);
    }
    Refill();
}

void RecipientListDialog::OnHelp() {
    OpenHelpTopic(kHelpRecipientList, Window());
}

}  // namespace app
