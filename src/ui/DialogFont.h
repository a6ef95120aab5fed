#pragma once

#include <string>

class QFont;

namespace ui {

// The font of a dialog: `face` at `points` when the face is installed, otherwise the
// desktop's sans-serif font at the same size (dialog templates name Verdana, which most
// Linux desktops do not have).
QFont DialogFont(const std::string& face, int points);

}  // namespace ui
