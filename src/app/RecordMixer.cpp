#include "app/RecordMixer.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include "ui/DialogHost.h"
#include "ui/ModalDialogs.h"

namespace app {

void StartRecordMixer(QWidget* owner) {
    // pavucontrol's fourth tab holds the input devices.
    if (!QStandardPaths::findExecutable("pavucontrol").isEmpty() &&
        QProcess::startDetached("pavucontrol", {"--tab=4"}))
        return;
    if (!QStandardPaths::findExecutable("alsamixer").isEmpty()) {
        for (const char* terminal : {"x-terminal-emulator", "xterm"})
            if (!QStandardPaths::findExecutable(terminal).isEmpty() &&
                QProcess::startDetached(terminal, {"-e", "alsamixer", "--view=capture"}))
                return;
    }
    ui::ShowMessageBox(owner,
                       "The system record mixer could not be started: neither pavucontrol nor "
                       "alsamixer in a terminal is available.\n\nInstall pavucontrol to set the "
                       "recording levels of your sound card.",
                       "System Record Mixer", ui::kMbOk | ui::kMbIconExclamation);
}

}  // namespace app
