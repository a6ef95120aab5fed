#include "ui/ScriptedDialogHost.h"

#include <QPointer>

#include "ui/DialogMessages.h"
#include "ui/DialogTemplate.h"
#include "ui/DialogWindow.h"
#include "ui/LDialog.h"
#include "ui/MessageLoopFrame.h"
#include "ui/ModalDialogs.h"
#include "ui/PropertySheetTemplate.h"
#include "ui/PropertySheetWindow.h"

namespace ui {

ScriptedDialogHost::ModalDriver ScriptedDialogHost::NextDriver() {
    if (m_drivers.empty()) return {};
    ModalDriver driver = std::move(m_drivers.front());
    m_drivers.pop_front();
    return driver;
}

int ScriptedDialogHost::MessageBox(QWidget* /*owner*/, const std::string& text,
                                   const std::string& title, uint32_t style) {
    m_boxes.push_back(MessageBoxCall{text, title, style});
    if (!m_answers.empty()) {
        const int answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }
    const uint32_t buttons = style & kMbButtonsMask;
    return buttons == kMbYesNo || buttons == kMbYesNoCancel ? kResultYes : kResultOk;
}

int ScriptedDialogHost::RunModal(LDialog& dialog, QWidget* owner,
                                 const DialogTemplate& dialogTemplate) {
    m_runs.push_back(ModalCall{dialogTemplate.id, dialogTemplate.caption, false});
    ModalDriver driver = NextDriver();
    QPointer<DialogWindow> window = OpenModalWindow(dialog, owner, dialogTemplate);
    if (!window) return kResultFailed;
    DisableOwner(owner);
    {
        MessageLoopFrame frame;
        ModalRun run{&dialog, nullptr};
        if (driver && !window->IsDestroyed()) driver(run);
    }
    if (dialog.WindowObject() == window && window && !window->IsDestroyed()) {
        window->SendCommand(kIdCancel, kButtonClicked);
        if (window && !window->IsDestroyed()) window->Destroy();
    }
    ReleaseOwner(owner);
    DeleteDestroyedWindow(window);
    return dialog.Result();
}

int ScriptedDialogHost::RunPropertySheet(const PropertySheetTemplate& sheet, QWidget* owner) {
    m_runs.push_back(ModalCall{0, sheet.caption, true});
    ModalDriver driver = NextDriver();
    QPointer<PropertySheetWindow> window = PropertySheetWindow::Create(sheet, owner);
    if (!window) return kResultFailed;
    DisableOwner(owner);
    window->show();
    {
        MessageLoopFrame frame;
        ModalRun run{nullptr, window.data()};
        if (driver) driver(run);
    }
    if (window && !window->IsClosed()) window->PressCancel();
    const int result = window ? window->Result() : kResultCancel;
    delete window.data();
    ReleaseOwner(owner);
    DeleteDestroyedWindow(window);
    return result;
}

std::optional<std::string> ScriptedDialogHost::ChooseFolder(QWidget* /*owner*/,
                                                            const std::string& title) {
    m_folderTitles.push_back(title);
    if (m_folders.empty()) return std::nullopt;
    std::optional<std::string> folder = std::move(m_folders.front());
    m_folders.pop_front();
    return folder;
}

}  // namespace ui
