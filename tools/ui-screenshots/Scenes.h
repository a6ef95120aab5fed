#pragma once

#include <QPixmap>

// Each scene opens a window of the program in a typical state and returns its picture.
namespace screenshots {

QPixmap ProgressDialogScene();
QPixmap DBControlsScene();

}  // namespace screenshots
