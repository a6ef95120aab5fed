#include "app/UserSettingsDialog.h"

#include <QLineEdit>
#include <QString>

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "app/NewUserDialog.h"
#include "platform/ProfileFile.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"
#include "store/StorageError.h"
#include "ui/DialogHost.h"
#include "ui/DialogTemplate.h"
#include "ui/ModalDialogs.h"

namespace app {
namespace {

using ui::ControlKind;
namespace keys = store::user_dat;

struct DetailField {
    int id;
    store::TextKey key;
    bool editable;
};

constexpr std::array<DetailField, 10> kFields{{
    {UserSettingsDialog::kNameId, keys::kName, false},
    {UserSettingsDialog::kCompanyId, keys::kCompany, true},
    {UserSettingsDialog::kEmailId, keys::kEmail, false},
    {UserSettingsDialog::kPhoneId, keys::kPhone, true},
    {UserSettingsDialog::kCellId, keys::kCell, true},
    {UserSettingsDialog::kFaxId, keys::kFax, true},
    {UserSettingsDialog::kAddress1Id, keys::kAddress1, true},
    {UserSettingsDialog::kAddress1Id + 1, keys::kAddress2, true},
    {UserSettingsDialog::kAddress1Id + 2, keys::kAddress3, true},
    {UserSettingsDialog::kAddress1Id + 3, keys::kAddress4, true},
}};

// As for new users.
constexpr size_t kMinimumNameLength = 2;

constexpr int kRowHeight = 16;
constexpr int kFirstRow = 7;

ui::ControlTemplate Label(int row, const char* text) {
    return {.kind = ControlKind::kStatic,
            .rect = {7, kFirstRow + 2 + row * kRowHeight, 50, 9},
            .text = text};
}

ui::ControlTemplate Edit(int row, int id, uint32_t style = ui::kNoStyle) {
    return {.kind = ControlKind::kEdit,
            .id = id,
            .rect = {60, kFirstRow + row * kRowHeight, 170, 12},
            .style = style};
}

ui::DialogTemplate BuildTemplate() {
    ui::DialogTemplate t{
        .id = UserSettingsDialog::kTemplateId,
        .caption = "User Settings",
        .rect = {20, 20, 237, 192},
        .fontPoints = 9,
    };
    const char* const labels[] = {
        "Name:", "Company:", "E-mail:", "Phone:", "Cell:", "Fax:", "Address:", "", "", ""};
    for (int row = 0; row < static_cast<int>(kFields.size()); ++row) {
        const DetailField& field = kFields[static_cast<size_t>(row)];
        if (labels[row][0] != '\0') t.controls.push_back(Label(row, labels[row]));
        t.controls.push_back(Edit(row, field.id, field.editable ? ui::kNoStyle : ui::kReadOnly));
    }
    t.controls.push_back({.kind = ControlKind::kPushButton,
                          .id = ui::kIdOk,
                          .rect = {126, 171, 50, 14},
                          .text = "OK",
                          .style = ui::kDefaultButton});
    t.controls.push_back({.kind = ControlKind::kPushButton,
                          .id = ui::kIdCancel,
                          .rect = {180, 171, 50, 14},
                          .text = "Cancel"});
    return t;
}

}  // namespace

UserSettingsDialog::UserSettingsDialog(const store::Installation& installation)
    : m_installation(installation) {}

const ui::DialogTemplate& UserSettingsDialog::Template() {
    static const ui::DialogTemplate dialogTemplate = BuildTemplate();
    return dialogTemplate;
}

void UserSettingsDialog::OnInitDialog() {
    for (const DetailField& field : kFields)
        SetControlText(field.id, store::ReadText(m_installation.user.userFile, field.key));
    // A user without a name may be given one, once.
    m_naming = store::ReadText(m_installation.user.userFile, keys::kName).empty();
    if (auto* name = qobject_cast<QLineEdit*>(Control(kNameId))) name->setReadOnly(!m_naming);
}

bool UserSettingsDialog::OnOK() {
    std::vector<std::pair<store::TextKey, std::string>> values;
    for (const DetailField& field : kFields)
        if (field.editable) values.emplace_back(field.key, GetControlText(field.id));
    if (m_naming) {
        const std::string name =
            QString::fromStdString(GetControlText(kNameId)).trimmed().toStdString();
        if (!name.empty() && name.size() < kMinimumNameLength) {
            ui::ShowMessageBox(Window(), NewUserDialog::kNameTooShortText, "User Settings",
                               ui::kMbOk | ui::kMbIconExclamation);
            if (QWidget* field = Control(kNameId)) field->setFocus();
            return false;
        }
        if (!name.empty()) values.emplace_back(keys::kName, name);
    }
    // One replace of the file: either every detail is stored or none is.
    const bool written = platform::profile::Edit(m_installation.user.userFile,
                                                 [&values](platform::ProfileDocument& document) {
                                                     for (const auto& [key, text] : values)
                                                         document.Set(key.section, key.key, text);
                                                     return true;
                                                 });
    if (written) return true;
    ui::ShowMessageBox(
        Window(),
        std::string(kCannotWriteText) + "\n\n" +
            store::StorageErrorText(platform::profile::LastWriteError(), "user's folder"),
        "User Settings", ui::kMbOk | ui::kMbIconExclamation);
    return false;
}

}  // namespace app
