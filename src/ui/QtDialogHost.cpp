#include "ui/QtDialogHost.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

#include "ui/DialogMessages.h"
#include "ui/DialogWindow.h"
#include "ui/LDialog.h"
#include "ui/MessageLoopFrame.h"
#include "ui/ModalDialogs.h"
#include "ui/PropertySheetWindow.h"

namespace ui {
namespace {

QMessageBox::Icon BoxIcon(uint32_t style) {
    switch (style & kMbIconMask) {
        case kMbIconStop:
            return QMessageBox::Critical;
        case kMbIconQuestion:
            return QMessageBox::Question;
        case kMbIconExclamation:
            return QMessageBox::Warning;
        case kMbIconInformation:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

QMessageBox::StandardButtons BoxButtons(uint32_t style) {
    switch (style & kMbButtonsMask) {
        case kMbOkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case kMbYesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        case kMbYesNo:
            return QMessageBox::Yes | QMessageBox::No;
        default:
            return QMessageBox::Ok;
    }
}

int BoxResult(int button) {
    switch (button) {
        case QMessageBox::Yes:
            return kResultYes;
        case QMessageBox::No:
            return kResultNo;
        case QMessageBox::Cancel:
            return kResultCancel;
        default:
            return kResultOk;
    }
}

}  // namespace

int QtDialogHost::MessageBox(QWidget* owner, const std::string& text, const std::string& title,
                             uint32_t style) {
    QMessageBox box(BoxIcon(style), QString::fromStdString(title), QString::fromStdString(text),
                    BoxButtons(style), owner ? owner->window() : nullptr);
    MessageLoopFrame frame;
    return BoxResult(box.exec());
}

int QtDialogHost::RunModal(LDialog& dialog, QWidget* owner, const DialogTemplate& dialogTemplate) {
    QPointer<DialogWindow> window = OpenModalWindow(dialog, owner, dialogTemplate);
    if (!window) return kResultFailed;
    DisableOwner(owner);
    {
        MessageLoopFrame frame;
        const QMetaObject::Connection ending = QObject::connect(
            window, &DialogWindow::WindowDestroyed, window, [&frame] { frame.Exit(); });
        if (!window->IsDestroyed()) frame.Exec();
        QObject::disconnect(ending);
    }
    ReleaseOwner(owner);
    DeleteDestroyedWindow(window);
    return dialog.Result();
}

int QtDialogHost::RunPropertySheet(const PropertySheetTemplate& sheet, QWidget* owner) {
    QPointer<PropertySheetWindow> window = PropertySheetWindow::Create(sheet, owner);
    if (!window) return kResultFailed;
    window->setWindowModality(Qt::ApplicationModal);
    DisableOwner(owner);
    window->show();
    {
        MessageLoopFrame frame;
        const QMetaObject::Connection ending = QObject::connect(
            window, &PropertySheetWindow::Closed, window, [&frame] { frame.Exit(); });
        frame.Exec();
        QObject::disconnect(ending);
    }
    const int result = window ? window->Result() : kResultCancel;
    delete window.data();
    ReleaseOwner(owner);
    DeleteDestroyedWindow(window);
    return result;
}

std::optional<std::string> QtDialogHost::ChooseFolder(QWidget* owner, const std::string& title) {
    MessageLoopFrame frame;
    const QString folder = QFileDialog::getExistingDirectory(owner ? owner->window() : nullptr,
                                                             QString::fromStdString(title),
                                                             QString(), QFileDialog::ShowDirsOnly);
    if (folder.isEmpty()) return std::nullopt;
    return folder.toStdString();
}

}  // namespace ui
