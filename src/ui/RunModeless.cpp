#include "ui/RunModeless.h"

#include <QCoreApplication>
#include <QPointer>

#include "ui/DialogWindow.h"
#include "ui/LModelessDialog.h"
#include "ui/MessageLoopFrame.h"
#include "ui/ModalDialogs.h"

namespace ui {

bool RunModeless(LModelessDialog& dialog, QWidget* owner, const DialogTemplate& dialogTemplate) {
    if (dialog.Window()) return false;
    QPointer<DialogWindow> window =
        DialogWindow::Create(dialogTemplate, owner, &dialog, DialogWindow::Kind::kPopup);
    if (!window) return false;
    DisableOwner(owner);
    {
        MessageLoopFrame frame(&dialog, true);
        const QMetaObject::Connection ending = QObject::connect(
            window, &DialogWindow::WindowDestroyed, window, [&frame] { frame.Exit(); });
        if (!window->IsDestroyed()) {
            window->show();
            frame.Exec();
        }
        QObject::disconnect(ending);
    }
    if (window && !window->IsDestroyed()) window->Destroy();
    ReleaseOwner(owner);
    DeleteDestroyedWindow(window);
    return true;
}

void PostQuitMessage() {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    QMetaObject::invokeMethod(
        application, [] { MessageLoopFrame::DeliverQuit(); }, Qt::QueuedConnection);
}

}  // namespace ui
