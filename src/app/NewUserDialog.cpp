#include "app/NewUserDialog.h"

#include <QLineEdit>

#include <cstdint>

#include "platform/ProfileFile.h"
#include "store/StorageError.h"
#include "store/Users.h"
#include "ui/DialogHost.h"
#include "ui/DialogTemplate.h"
#include "ui/ModalDialogs.h"

namespace app {
namespace {

using ui::ControlKind;

// The number typed: digits only (the edit admits nothing else), at most 8 of them.
bool ParseUserNumber(const std::string& text, uint32_t& number) {
    if (text.empty() || text.size() > NewUserDialog::kNumberDigits) return false;
    number = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        number = number * 10 + static_cast<uint32_t>(c - '0');
    }
    return true;
}

}  // namespace

NewUserDialog::NewUserDialog(store::Installation& installation) : m_installation(installation) {}

const ui::DialogTemplate& NewUserDialog::Template() {
    static const ui::DialogTemplate dialogTemplate{
        .id = kTemplateId,
        .caption = kTitle,
        .rect = {20, 20, 206, 90},
        .fontPoints = 9,
        .controls =
            {
                {.kind = ControlKind::kStatic, .rect = {7, 9, 64, 9}, .text = "Name:"},
                {.kind = ControlKind::kEdit, .id = kNameId, .rect = {74, 7, 125, 12}},
                {.kind = ControlKind::kStatic, .rect = {7, 27, 64, 9}, .text = "E-mail address:"},
                {.kind = ControlKind::kEdit, .id = kEmailId, .rect = {74, 25, 125, 12}},
                {.kind = ControlKind::kStatic, .rect = {7, 45, 64, 9}, .text = "User number:"},
                {.kind = ControlKind::kEdit,
                 .id = kNumberId,
                 .rect = {74, 43, 48, 12},
                 .style = ui::kNumber},
                {.kind = ControlKind::kPushButton,
                 .id = ui::kIdOk,
                 .rect = {95, 69, 50, 14},
                 .text = "OK",
                 .style = ui::kDefaultButton},
                {.kind = ControlKind::kPushButton,
                 .id = ui::kIdCancel,
                 .rect = {149, 69, 50, 14},
                 .text = "Cancel"},
            },
    };
    return dialogTemplate;
}

void NewUserDialog::OnInitDialog() {
    if (auto* number = qobject_cast<QLineEdit*>(Control(kNumberId)))
        number->setMaxLength(kNumberDigits);
}

bool NewUserDialog::OnOK() {
    uint32_t number = 0;
    if (!ParseUserNumber(GetControlText(kNumberId), number)) {
        Refuse(kNoNumberText, kNumberId);
        return false;
    }
    switch (store::CreateUser(m_installation, GetControlText(kNameId), GetControlText(kEmailId),
                              number)) {
        case store::CreateUserResult::kCreated:
            return true;
        case store::CreateUserResult::kNameTooShort:
            Refuse(kNameTooShortText, kNameId);
            return false;
        case store::CreateUserResult::kEmailTooShort:
            Refuse(kEmailTooShortText, kEmailId);
            return false;
        case store::CreateUserResult::kCannotWrite:
            Refuse(std::string(kCannotWriteText) + "\n\n" +
                       store::StorageErrorText(platform::profile::LastWriteError(), "data folder"),
                   kNameId);
            return false;
    }
    return false;
}

void NewUserDialog::Refuse(const std::string& text, int focusId) {
    ui::ShowMessageBox(Window(), text, kTitle, ui::kMbOk | ui::kMbIconExclamation);
    if (QWidget* field = Control(focusId)) field->setFocus();
}

}  // namespace app
