#include "ui/DialogFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

#include <algorithm>

namespace ui {

QFont DialogFont(const std::string& face, int points) {
    const QString family = QString::fromStdString(face);
    QFont font;
    if (!family.isEmpty() && QFontDatabase::families().contains(family, Qt::CaseInsensitive)) {
        font = QFont(family);
    } else {
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        font.setStyleHint(QFont::SansSerif);
    }
    if (points > 0) font.setPointSize(points);
    return font;
}

}  // namespace ui

namespace ui {

QFont FitFontToHeight(QFont font, int largestPixels, int height) {
    constexpr int kSmallest = 6;
    int pixels = std::max(largestPixels, kSmallest);
    font.setPixelSize(pixels);
    while (pixels > kSmallest && QFontMetrics(font).height() > height) font.setPixelSize(--pixels);
    return font;
}

}  // namespace ui
