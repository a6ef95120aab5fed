#include "ui/DialogFont.h"

#include <QFont>
#include <QFontDatabase>
#include <QStringList>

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
