#include "app/AudioFileChooser.h"

#include <QFileDialog>

namespace app {

void SetUpAudioFileChooser(QFileDialog& dialog, const QString& title, const QString& folder) {
    dialog.setWindowTitle(title);
    dialog.setDirectory(folder);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // Patterns that match either case of each letter; the author sees only the filter's name.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilter(QStringLiteral("Wave or MP3 Files (*.[wW][aA][vV] *.[mM][pP]3)"));
}

}  // namespace app
