#include "ui/KeyPreTranslation.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <optional>

#include "platform/x11/DetectableAutoRepeat.h"
#include "ui/LModelessDialog.h"
#include "ui/MessageLoopFrame.h"
#include "ui/VirtualKeys.h"

namespace ui {
namespace {

// Asks the X server (when there is one) to repeat held keys as further presses without
// releases, so a repeat can never be taken for the key being let go.
void AskForDetectableAutoRepeat() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11) static_cast<void>(PlatformEnableDetectableAutoRepeat(x11->connection()));
}

}  // namespace

KeyPreTranslation::KeyPreTranslation(QObject* parent) : QObject(parent) {
    AskForDetectableAutoRepeat();
    // A key let go while another program has the focus sends its release there.
    if (qGuiApp)
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this,
                [this](QWindow*) { m_heldKeys.Clear(); });
}

void KeyPreTranslation::Install() {
    static QPointer<KeyPreTranslation> filter;
    QCoreApplication* application = QCoreApplication::instance();
    if (filter || !application) return;
    filter = new KeyPreTranslation(application);
    application->installEventFilter(filter);
}

std::optional<bool> KeyPreTranslation::TrackHeldKey(const QKeyEvent& event) {
    // Keys are told apart by the key on the keyboard; synthesised events have no scan code.
    const uint32_t key =
        event.nativeScanCode() != 0 ? event.nativeScanCode() : static_cast<uint32_t>(event.key());
    if (event.type() == QEvent::KeyPress)
        return m_heldKeys.Press(key, event.isAutoRepeat()) == HeldKeys::Kind::kRepeat;
    if (m_heldKeys.Release(key, event.isAutoRepeat()) == HeldKeys::Kind::kRepeatRelease)
        return std::nullopt;
    return false;
}

bool KeyPreTranslation::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    // Qt delivers a key event to the window first and then to its focus widget, and
    // propagates it up to the parents; the window is the one place each event passes once.
    if (!watched->isWindowType()) return false;
    const auto& keyEvent = *static_cast<QKeyEvent*>(event);
    // Kept for every window of the program, so a key let go over a message box is let go.
    const std::optional<bool> repeat = TrackHeldKey(keyEvent);
    if (!repeat) return false;
    // An open popup menu or drop-down list runs on its own, as a menu loop does.
    if (QApplication::activePopupWidget()) return false;
    const MessageLoopFrame* frame = MessageLoopFrame::Innermost();
    LModelessDialog* dialog = frame ? frame->PreTranslator() : nullptr;
    if (!dialog || !dialog->Window()) return false;
    const auto message = KeyMessageFromEvent(keyEvent, *repeat);
    if (!message) return false;
    auto* window = static_cast<QWindow*>(watched);
    QWidget* target = qobject_cast<QWidget*>(window->focusObject());
    return dialog->PreTranslateMessage(target, message->message, message->wParam, message->lParam);
}

}  // namespace ui
