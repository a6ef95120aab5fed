#include "app/HelpTopics.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <utility>

#include "app/DesktopOpener.h"
#include "platform/ProgramFiles.h"
#include "ui/DialogHost.h"
#include "ui/ModalDialogs.h"

namespace app {
namespace {

QString ManualPath() {
    return QString::fromStdString(platform::ProgramFilePath("orvane.html"));
}

HelpOpener& InstalledOpener() {
    static HelpOpener opener;
    return opener;
}

}  // namespace

std::string HelpNotOpenedText() {
    return "The help could not be shown: no web browser could be started.\n\nThe manual is the "
           "file " +
           ManualPath().toStdString() + ", which any web browser can show.";
}

void OpenHelpTopic(int topic, QWidget* owner) {
    if (const HelpOpener& opener = InstalledOpener()) {
        opener(topic);
        return;
    }
    QUrl manual = QUrl::fromLocalFile(ManualPath());
    if (topic != kHelpContents) manual.setFragment(QStringLiteral("topic-%1").arg(topic));
    OpenWithDesktop(manual, [owner = QPointer<QWidget>(owner)] {
        ui::ShowMessageBox(owner, HelpNotOpenedText(), kHelpNotOpenedTitle,
                           ui::kMbOk | ui::kMbIconExclamation);
    });
}

HelpOpener SetHelpOpener(HelpOpener opener) {
    return std::exchange(InstalledOpener(), std::move(opener));
}

}  // namespace app
