#include "app/UserSettingsDialog.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/ProfileFile.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"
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
}

bool UserSettingsDialog::OnOK() {
    std::vector<std::pair<store::TextKey, std::string>> values;
    for (const DetailField& field : kFields)
        if (field.editable) values.emplace_back(field.key, GetControlText(field.id));
    // One replace of the file: either every detail is stored or none is.
    const bool written = platform::profile::Edit(m_installation.user.userFile,
                                                 [&values](platform::ProfileDocument& document) {
                                                     for (const auto& [key, text] : values)
                                                         document.Set(key.section, key.key, text);
                                                     return true;
                                                 });
    if (written) return true;
    ui::ShowMessageBox(Window(), kCannotWriteText, "User Settings",
                       ui::kMbOk | ui::kMbIconExclamation);
    return false;
}

}  // namespace app
