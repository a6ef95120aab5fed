#include "app/KeysPage.h"

#include "app/HelpTopics.h"
#include "app/PressKeyDialog.h"
#include "app/SelectCommandDialog.h"
#include "control/HotKeyList.h"
#include "ui/DialogHost.h"
#include "ui/DialogMessages.h"
#include "ui/DialogTemplate.h"
#include "ui/ModalDialogs.h"
#include "ui/SystemHotKeys.h"

namespace app {
namespace {

using ui::ControlKind;

ui::DialogTemplate BuildTemplate() {
    return {
        .id = KeysPage::kTemplateId,
        .caption = "Keys",
        .rect = {0, 0, 250, 252},
        .style = ui::kDialogChild,
        .controls =
            {
                {.kind = ControlKind::kGroupBox,
                 .rect = {7, 4, 236, 226},
                 .text = "System-Wide Hot Key Assignment"},
                {.kind = ControlKind::kListBox,
                 .id = KeysPage::kListId,
                 .rect = {14, 18, 222, 184},
                 .style = ui::kVScroll},
                {.kind = ControlKind::kPushButton,
                 .id = KeysPage::kAddId,
                 .rect = {14, 208, 60, 14},
                 .text = "Add..."},
                {.kind = ControlKind::kPushButton,
                 .id = KeysPage::kRemoveId,
                 .rect = {95, 208, 60, 14},
                 .text = "Remove"},
                {.kind = ControlKind::kPushButton,
                 .id = KeysPage::kChangeId,
                 .rect = {176, 208, 60, 14},
                 .text = "Change..."},
                {.kind = ControlKind::kStatic,
                 .id = KeysPage::kUnavailableId,
                 .rect = {7, 234, 236, 9},
                 .style = ui::kHidden},
            },
    };
}

}  // namespace

KeysPage::KeysPage(std::string settingsFile) : m_settingsFile(std::move(settingsFile)) {}

const ui::DialogTemplate& KeysPage::Template() {
    static const ui::DialogTemplate t = BuildTemplate();
    return t;
}

void KeysPage::OnInitDialog() {
    if (!HotKeysAvailable()) {
        SetControlText(kUnavailableId, kUnavailableText);
        HideControl(kUnavailableId, false);
    }
    Refresh();
}

void KeysPage::Refresh() {
    ClearList(kListId);
    const int32_t count = control::HotKeyCount(m_settingsFile);
    for (int32_t n = 0; n < count; ++n) {
        const control::HotKey hotKey = control::ReadHotKey(m_settingsFile, n);
        AddListRow(kListId, {HotKeyEntryText(m_settingsFile, n) + "  " +
                             std::string(control::ControlCommandName(hotKey.command))});
    }
    UpdateControls();
}

void KeysPage::UpdateControls() {
    const bool selected = Selection(kListId) >= 0;
    EnableControl(kRemoveId, selected);
    EnableControl(kChangeId, selected);
}

void KeysPage::OnCommand(int id, int code) {
    switch (id) {
        case kAddId:
            Add();
            return;
        case kRemoveId:
            Remove();
            return;
        case kChangeId:
            Change();
            return;
        case kListId:
            if (code == ui::kDoubleClick) Change();
            return;
        default:
            return;
    }
}

void KeysPage::Add() {
    const int32_t entry = control::HotKeyCount(m_settingsFile);
    // Cancelling Press Key still offers the command, for the key the entry has (Enter).
    RunPressKey(entry);
    if (!Window() || !RunSelectCommand(entry)) return;
    if (!control::WriteHotKeyCount(m_settingsFile, entry + 1))
        ui::ShowMessageBox(Window(), "The hot key could not be saved.", "Keys",
                           ui::kMbOk | ui::kMbIconExclamation);
    if (Window()) Refresh();
}

void KeysPage::Remove() {
    const int selected = Selection(kListId);
    const int32_t count = control::HotKeyCount(m_settingsFile);
    if (selected < 0 || count <= 0) return;
    if (!control::RemoveHotKey(m_settingsFile, selected, count))
        ui::ShowMessageBox(Window(), "The hot key could not be removed.", "Keys",
                           ui::kMbOk | ui::kMbIconExclamation);
    Refresh();
}

void KeysPage::Change() {
    const int selected = Selection(kListId);
    if (selected < 0) return;
    if (RunSelectCommand(selected) && Window()) Refresh();
}

void KeysPage::RunPressKey(int32_t entry) {
    PressKeyDialog(m_settingsFile, entry).Run(Window());
}

bool KeysPage::RunSelectCommand(int32_t entry) {
    return SelectCommandDialog(m_settingsFile, entry).Run(Window());
}

bool KeysPage::HotKeysAvailable() const {
    return ui::SystemHotKeys::Available();
}

void KeysPage::OnHelp() {
    OpenHelpTopic(kHelpHotKeys, Window());
}

}  // namespace app
