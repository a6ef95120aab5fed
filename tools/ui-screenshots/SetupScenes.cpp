#include <QCoreApplication>
#include <QPixmap>
#include <QWidget>

#include "Scenes.h"
#include "setup/LicenceTermsDialog.h"
#include "setup/WelcomeWizard.h"
#include "ui/DialogMessages.h"
#include "ui/LDialog.h"
#include "ui/ModalDialogs.h"
#include "ui/PropertySheetWindow.h"
#include "ui/ScopedDialogHost.h"
#include "ui/ScriptedDialogHost.h"

namespace screenshots {
namespace {

void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The welcome pages on page `index`, silent (no player), every button wired.
QPixmap WelcomeScene(int index) {
    ui::ScriptedDialogHost host;
    ui::ScopedDialogHost scoped(host);
    QPixmap picture;
    host.AnswerModalRun([&](ui::ScriptedDialogHost::ModalRun& run) {
        for (int page = 0; page < index; ++page) run.sheet->PressNext();
        Settle();
        picture = run.sheet->grab();
    });
    const auto open = [](QWidget*) {};
    setup::WelcomeWizard wizard({open, open, open, open}, nullptr, nullptr);
    (void)wizard.Run(nullptr);
    return picture;
}

}  // namespace

QPixmap LicenceTermsScene() {
    setup::LicenceTermsDialog dialog;
    if (!ui::CreateModeless(dialog, nullptr, setup::LicenceTermsDialog::Template())) return {};
    Settle();
    const QPixmap picture = dialog.Window()->grab();
    dialog.DestroyWindow();
    return picture;
}
QPixmap WelcomeFirstPageScene() {
    return WelcomeScene(0);
}
QPixmap WelcomeLastPageScene() {
    return WelcomeScene(4);
}

}  // namespace screenshots
