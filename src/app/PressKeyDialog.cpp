#include "app/PressKeyDialog.h"

#include <QGuiApplication>

#include "control/HotKeyList.h"
#include "ui/DialogMessages.h"
#include "ui/DialogTemplate.h"
#include "ui/RunModeless.h"
#include "ui/VirtualKeys.h"

namespace app {
namespace {

using ui::ControlKind;

ui::DialogTemplate BuildTemplate() {
    return {
        .id = PressKeyDialog::kTemplateId,
        .caption = "Press Key",
        .rect = {30, 30, 150, 52},
        .style = ui::kDialogCentered,
        .controls =
            {
                {.kind = ControlKind::kStatic,
                 .rect = {7, 9, 136, 9},
                 .text = "Press key or key combination.",
                 .style = ui::kAlignCenter},
                {.kind = ControlKind::kPushButton,
                 .id = ui::kIdCancel,
                 .rect = {50, 31, 50, 14},
                 .text = "Cancel"},
            },
    };
}

}  // namespace

PressKeyDialog::PressKeyDialog(std::string settingsFile, int32_t entry)
    : m_settingsFile(std::move(settingsFile)), m_entry(entry) {}

const ui::DialogTemplate& PressKeyDialog::Template() {
    static const ui::DialogTemplate t = BuildTemplate();
    return t;
}

bool PressKeyDialog::Run(QWidget* owner) {
    m_taken = false;
    ui::RunModeless(*this, owner, Template());
    return m_taken;
}

int32_t PressKeyDialog::HeldModifiers() const {
    const Qt::KeyboardModifiers held = QGuiApplication::queryKeyboardModifiers();
    int32_t flags = 0;
    if (held & Qt::ControlModifier) flags |= control::kHotKeyCtrl;
    if (held & Qt::ShiftModifier) flags |= control::kHotKeyShift;
    if (held & Qt::AltModifier) flags |= control::kHotKeyAlt;
    return flags;
}

bool PressKeyDialog::PreTranslateMessage(QWidget*, uint32_t message, uintptr_t wParam, intptr_t) {
    if (message != ui::kKeyDownMessage && message != ui::kSysKeyDownMessage) return false;
    const auto key = static_cast<uint32_t>(wParam);
    if (key == ui::kVkReturn) return true;
    if (key == ui::kVkShift || key == ui::kVkControl || key == ui::kVkMenu || key == ui::kVkEscape)
        return false;
    if (m_taken) return true;  // the OK posted for the first key is on its way
    // Written at once: the dialog that follows shows it.
    m_taken = control::WriteHotKeyKey(m_settingsFile, m_entry, static_cast<int32_t>(key),
                                      HeldModifiers());
    PostMessage(ui::kCommandMessage, ui::MakeCommand(ui::kIdOk, ui::kButtonClicked), 0);
    return true;
}

}  // namespace app
