#pragma once

class QWidget;

namespace app {

// Starts the desktop's own mixer on its recording controls: pavucontrol where it is installed,
// else alsamixer's capture view in a terminal. When neither can be started the author is told
// so over `owner`.
void StartRecordMixer(QWidget* owner);

}  // namespace app
