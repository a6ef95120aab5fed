#include "app/HelpTopics.h"

#include <QDesktopServices>
#include <QUrl>

#include <utility>

#include "platform/ProgramFiles.h"

namespace app {
namespace {

HelpOpener& InstalledOpener() {
    static HelpOpener opener;
    return opener;
}

}  // namespace

void OpenHelpTopic(int topic) {
    if (const HelpOpener& opener = InstalledOpener()) {
        opener(topic);
        return;
    }
    QUrl manual =
        QUrl::fromLocalFile(QString::fromStdString(platform::ProgramFilePath("orvane.html")));
    if (topic != kHelpContents) manual.setFragment(QStringLiteral("topic-%1").arg(topic));
    QDesktopServices::openUrl(manual);
}

HelpOpener SetHelpOpener(HelpOpener opener) {
    return std::exchange(InstalledOpener(), std::move(opener));
}

}  // namespace app
