#include "ui/ModalDialogs.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

#include <optional>
#include <string>

#include "ui/DialogHost.h"
#include "ui/DialogWindow.h"
#include "ui/LDialog.h"
#include "ui/QtDialogHost.h"

namespace ui {
namespace {

DialogHost*& Installed() {
    static DialogHost* host = nullptr;
    return host;
}

}  // namespace

DialogHost& CurrentDialogHost() {
    static QtDialogHost real;
    return Installed() ? *Installed() : real;
}

DialogHost* InstallDialogHost(DialogHost* host) {
    DialogHost* previous = Installed();
    Installed() = host;
    return previous;
}

int RunModal(LDialog& dialog, QWidget* owner, const DialogTemplate& dialogTemplate) {
    return CurrentDialogHost().RunModal(dialog, owner, dialogTemplate);
}

int ShowMessageBox(QWidget* owner, std::string_view text, std::string_view title, uint32_t style) {
    return CurrentDialogHost().MessageBox(owner, std::string(text), std::string(title), style);
}

int RunPropertySheet(const PropertySheetTemplate& sheet, QWidget* owner) {
    return CurrentDialogHost().RunPropertySheet(sheet, owner);
}

bool BrowseForFolder(QWidget* owner, std::string_view title, std::string& path) {
    std::optional<std::string> chosen = CurrentDialogHost().ChooseFolder(owner, std::string(title));
    if (!chosen) return false;
    path = std::move(*chosen);
    return true;
}

bool CreateModeless(LDialog& dialog, QWidget* owner, const DialogTemplate& dialogTemplate) {
    if (dialog.Window()) return false;
    DialogWindow* window =
        DialogWindow::Create(dialogTemplate, owner, &dialog, DialogWindow::Kind::kPopup);
    if (!window) return false;
    if (!window->IsDestroyed()) window->show();
    return true;
}

DialogWindow* OpenModalWindow(LDialog& dialog, QWidget* owner,
                              const DialogTemplate& dialogTemplate) {
    if (dialog.Window()) return nullptr;
    DialogWindow* window =
        DialogWindow::Create(dialogTemplate, owner, &dialog, DialogWindow::Kind::kPopup);
    if (window && !window->IsDestroyed()) {
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
    }
    return window;
}

void DisableOwner(QWidget* owner) {
    if (owner) owner->setEnabled(false);
}

void ReleaseOwner(QWidget* owner) {
    if (!owner) return;
    owner->setEnabled(true);
    owner->window()->activateWindow();
    // A window gives the focus back to its own focus widget; a page takes it itself unless a
    // control of it has it.
    if (!owner->isWindow() && !owner->isAncestorOf(QApplication::focusWidget())) owner->setFocus();
}

void DeleteDestroyedWindow(QWidget* window) {
    if (window) QApplication::sendPostedEvents(window, QEvent::DeferredDelete);
}

}  // namespace ui
