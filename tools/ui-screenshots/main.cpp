#include <QApplication>
#include <QDir>
#include <QPixmap>

#include <cstdio>
#include <functional>

#include "ui/LDBDisplay.h"
#include "ui/LDBEdit.h"

#include "Scenes.h"

// ui-screenshots OUTPUT_FOLDER: writes one PNG per scene into the folder (created when
// missing). Draws offscreen unless QT_QPA_PLATFORM says otherwise. Exit status 1 when a scene
// could not be drawn or written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: ui-screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ui::LDBEdit::Register();
    ui::LDBDisplay::Register();
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "ui-screenshots: cannot create %s\n", argv[1]);
        return 1;
    }
    const std::pair<const char*, std::function<QPixmap()>> scenes[] = {
        {"progress-dialog.png", screenshots::ProgressDialogScene},
        {"db-controls.png", screenshots::DBControlsScene},
        {"main-window-empty.png", screenshots::MainWindowEmptyScene},
        {"main-window.png", screenshots::MainWindowScene},
        {"main-window-larger.png", screenshots::MainWindowLargerScene},
        {"log-on.png", screenshots::LogOnScene},
        {"user-settings.png", screenshots::UserSettingsScene},
        {"send-to-recipient.png", screenshots::SendToRecipientScene},
        {"work-progress.png", screenshots::WorkProgressScene},
        {"licence-terms.png", screenshots::LicenceTermsScene},
        {"welcome-first.png", screenshots::WelcomeFirstPageScene},
        {"welcome-last.png", screenshots::WelcomeLastPageScene},
        {"recipient-send-settings.png", screenshots::RecipientListScene},
        {"recipient-properties.png", screenshots::RecipientPropertiesScene},
        {"advanced-email-settings.png", screenshots::EmailSettingsScene},
        {"select-wave-file-format.png", screenshots::WaveFormatChooserScene},
        {"dock.png", screenshots::DockScene},
    };
    int status = 0;
    for (const auto& [name, scene] : scenes) {
        const QString path = folder.filePath(name);
        const QPixmap picture = scene();
        if (picture.isNull() || !picture.save(path)) {
            std::fprintf(stderr, "ui-screenshots: could not write %s\n", qPrintable(path));
            status = 1;
            continue;
        }
        std::printf("%s\n", qPrintable(path));
    }
    return status;
}
