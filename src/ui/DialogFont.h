#pragma once

#include <string>

class QFont;

namespace ui {

// The font of a dialog: `face` at `points` when the face is installed, otherwise the
// desktop's sans-serif font at the same size (dialog templates name Verdana, which most
// Linux desktops do not have).
QFont DialogFont(const std::string& face, int points);

// `font` at the largest pixel size up to `largestPixels` whose lines are no taller than
// `height` pixels (at least 6 pixels), so that a text fits the control it is shown in.
QFont FitFontToHeight(QFont font, int largestPixels, int height);

}  // namespace ui
