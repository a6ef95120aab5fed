#include "ui/KeyPreTranslation.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "ui/LModelessDialog.h"
#include "ui/MessageLoopFrame.h"
#include "ui/VirtualKeys.h"

namespace ui {

void KeyPreTranslation::Install() {
    static QPointer<KeyPreTranslation> filter;
    QCoreApplication* application = QCoreApplication::instance();
    if (filter || !application) return;
    filter = new KeyPreTranslation(application);
    application->installEventFilter(filter);
}

bool KeyPreTranslation::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    // Qt delivers a key event to the window first and then to its focus widget, and
    // propagates it up to the parents; the window is the one place each event passes once.
    if (!watched->isWindowType()) return false;
    // An open popup menu or drop-down list runs on its own, as a menu loop does.
    if (QApplication::activePopupWidget()) return false;
    const MessageLoopFrame* frame = MessageLoopFrame::Innermost();
    LModelessDialog* dialog = frame ? frame->PreTranslator() : nullptr;
    if (!dialog || !dialog->Window()) return false;
    const auto message = KeyMessageFromEvent(*static_cast<QKeyEvent*>(event));
    if (!message) return false;
    auto* window = static_cast<QWindow*>(watched);
    QWidget* target = qobject_cast<QWidget*>(window->focusObject());
    return dialog->PreTranslateMessage(target, message->message, message->wParam, message->lParam);
}

}  // namespace ui
