#include "app/SelectCommandDialog.h"

#include <vector>

#include "app/PressKeyDialog.h"
#include "control/ControlCommandTable.h"
#include "control/HotKeyList.h"
#include "ui/DialogHost.h"
#include "ui/DialogMessages.h"
#include "ui/DialogTemplate.h"
#include "ui/ModalDialogs.h"
#include "ui/VirtualKeys.h"

namespace app {
namespace {

using ui::ControlKind;

ui::DialogTemplate BuildTemplate() {
    return {
        .id = SelectCommandDialog::kTemplateId,
        .caption = "Select Command",
        .rect = {30, 30, 186, 76},
        .style = ui::kDialogCentered,
        .controls =
            {
                {.kind = ControlKind::kStatic, .rect = {7, 9, 30, 9}, .text = "Key:"},
                {.kind = ControlKind::kStatic,
                 .id = SelectCommandDialog::kKeyTextId,
                 .rect = {40, 9, 90, 9}},
                {.kind = ControlKind::kPushButton,
                 .id = SelectCommandDialog::kChangeKeyId,
                 .rect = {129, 6, 50, 14},
                 .text = "Change Key"},
                {.kind = ControlKind::kStatic, .rect = {7, 30, 30, 9}, .text = "Command:"},
                {.kind = ControlKind::kComboBox,
                 .id = SelectCommandDialog::kCommandListId,
                 .rect = {40, 28, 139, 80}},
                {.kind = ControlKind::kPushButton,
                 .id = ui::kIdOk,
                 .rect = {75, 55, 50, 14},
                 .text = "OK",
                 .style = ui::kDefaultButton},
                {.kind = ControlKind::kPushButton,
                 .id = ui::kIdCancel,
                 .rect = {129, 55, 50, 14},
                 .text = "Cancel"},
            },
    };
}

}  // namespace

std::string HotKeyEntryText(const std::string& settingsFile, int32_t entry) {
    const control::HotKey hotKey = control::ReadHotKey(settingsFile, entry);
    const std::string name =
        hotKey.key > 0 ? ui::VirtualKeyName(static_cast<uint32_t>(hotKey.key)) : std::string();
    return control::HotKeyText(hotKey.modifiers, name);
}

SelectCommandDialog::SelectCommandDialog(std::string settingsFile, int32_t entry)
    : m_settingsFile(std::move(settingsFile)), m_entry(entry) {}

const ui::DialogTemplate& SelectCommandDialog::Template() {
    static const ui::DialogTemplate t = BuildTemplate();
    return t;
}

bool SelectCommandDialog::Run(QWidget* owner) {
    return ui::RunModal(*this, owner, Template()) == ui::kResultOk;
}

void SelectCommandDialog::ShowKey() {
    SetControlText(kKeyTextId, HotKeyEntryText(m_settingsFile, m_entry));
}

void SelectCommandDialog::OnInitDialog() {
    ShowKey();
    // Each line is the command of its index (the list is unsorted).
    std::vector<std::string> names;
    for (const control::ControlCommandEntry& entry : control::kControlCommands)
        names.emplace_back(entry.name);
    FillCombo(kCommandListId, names);
    const control::ControlCommand command = control::ReadHotKey(m_settingsFile, m_entry).command;
    SetSelection(kCommandListId, control::FindControlCommand(command) ? command : -1);
}

void SelectCommandDialog::OnCommand(int id, int code) {
    if (id != kChangeKeyId || code != ui::kButtonClicked) return;
    PressKeyDialog(m_settingsFile, m_entry).Run(Window());
    if (Window()) ShowKey();
}

bool SelectCommandDialog::OnOK() {
    if (control::WriteHotKeyCommand(m_settingsFile, m_entry, Selection(kCommandListId)))
        return true;
    ui::ShowMessageBox(Window(), "The hot key could not be saved.", "Select Command",
                       ui::kMbOk | ui::kMbIconExclamation);
    return false;
}

}  // namespace app
