#pragma once

#include <QString>

class QFileDialog;

namespace app {

// Sets up the chooser of "Load wav/mp3..." and "Load And Send wav/mp3...": several existing
// files of one folder, starting in `folder`, offered under the one name "Wave or MP3 Files"
// whatever the case of their extension ("Talk.WAV", "memo.Mp3"), as file names here tell
// cases apart.
void SetUpAudioFileChooser(QFileDialog& dialog, const QString& title, const QString& folder);

}  // namespace app
