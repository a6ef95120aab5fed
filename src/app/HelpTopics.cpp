#include "app/HelpTopics.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QUrl>

#include <utility>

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
    QUrl manual = QUrl::fromLocalFile(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("orvane.html")));
    if (topic != kHelpContents) manual.setFragment(QStringLiteral("topic-%1").arg(topic));
    QDesktopServices::openUrl(manual);
}

HelpOpener SetHelpOpener(HelpOpener opener) {
    return std::exchange(InstalledOpener(), std::move(opener));
}

}  // namespace app
