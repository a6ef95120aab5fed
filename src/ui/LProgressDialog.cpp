#include "ui/LProgressDialog.h"

#include <QApplication>
#include <QPointer>
#include <QProgressBar>

#include "ui/ControlText.h"
#include "ui/DialogMessages.h"
#include "ui/DialogTemplate.h"
#include "ui/DialogWindow.h"
#include "ui/MessageLoopFrame.h"
#include "ui/ModalDialogs.h"
#include "ui/ProgressPercent.h"

namespace ui {

const DialogTemplate& LProgressDialog::Template() {
    static const DialogTemplate dialogTemplate{
        .id = 0,
        .name = "LProgressDialog",
        .caption = {},
        .rect = {50, 50, 169, 48},
        .controls =
            {
                {.kind = ControlKind::kIcon, .rect = {2, 0, 21, 20}, .resource = 1},
                {.kind = ControlKind::kStatic, .id = kLine0Id, .rect = {26, 2, 142, 8}},
                {.kind = ControlKind::kStatic, .id = kLine1Id, .rect = {26, 10, 142, 8}},
                {.kind = ControlKind::kProgressBar, .id = kProgressBarId, .rect = {2, 20, 166, 9}},
                {.kind = ControlKind::kStatic,
                 .rect = {2, 30, 114, 16},
                 .text = "Orvane\nDigital Dictation"},
                {.kind = ControlKind::kPushButton,
                 .id = kIdCancel,
                 .rect = {118, 32, 50, 14},
                 .text = "Cancel"},
            },
    };
    return dialogTemplate;
}

LProgressDialog::LProgressDialog(std::string title) : m_title(std::move(title)) {}

LProgressDialog::~LProgressDialog() {
    if (m_window) {
        m_window->Unbind();
        m_window->Destroy();
    }
}

QWidget* LProgressDialog::Window() const {
    return m_window;
}

intptr_t LProgressDialog::DialogMessage(DialogWindow& window, uint32_t message, uintptr_t wParam,
                                        intptr_t lParam) {
    if (message == kInitDialogMessage) {
        m_window = &window;
        window.setWindowTitle(QString::fromStdString(m_title));
        if (auto* bar = qobject_cast<QProgressBar*>(window.Control(kProgressBarId)))
            bar->setValue(0);
        return 1;
    }
    if (message == kCommandMessage && CommandId(wParam) == kIdCancel) {
        if (m_window == &window) m_window = nullptr;
        window.Destroy();
        return 1;
    }
    if (m_window != &window) return 0;
    const intptr_t result = HandleMessage(message, wParam, lParam);
    if (message == kDestroyMessage && m_window == &window) m_window = nullptr;
    return result;
}

uint32_t LProgressDialog::Run(QWidget* owner) {
    if (m_running) return 0;
    m_running = true;
    uint32_t result = 0;
    // The job's pumping is a loop of its own: keys go to this window, not to the
    // pre-translation of a dialog running outside it.
    MessageLoopFrame frame;
    QPointer<DialogWindow> window =
        DialogWindow::Create(Template(), owner, this, DialogWindow::Kind::kPopup);
    if (window) {
        window->show();
        DisableOwner(owner);
        PumpMessages();
        if (m_window) result = DoWork();
    }
    if (m_window) {
        DialogWindow* open = m_window;
        m_window = nullptr;
        open->Destroy();
    }
    ReleaseOwner(owner);
    DeleteDestroyedWindow(window);
    m_running = false;
    return result;
}

bool LProgressDialog::PumpMessages() {
    if (m_window) QApplication::processEvents(QEventLoop::AllEvents);
    return m_window == nullptr;
}

void LProgressDialog::SetText(std::string_view text, int line) {
    if (!m_window || (line != 0 && line != 1)) return;
    ui::SetControlText(m_window->Control(line == 0 ? kLine0Id : kLine1Id), text);
}

void LProgressDialog::SetProgress(double fraction) {
    if (!m_window) return;
    if (auto* bar = qobject_cast<QProgressBar*>(m_window->Control(kProgressBarId)))
        bar->setValue(RoundedPercent(fraction));
}

}  // namespace ui
