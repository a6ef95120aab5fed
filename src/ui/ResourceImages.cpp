#include "ui/ResourceImages.h"

#include <QIcon>

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

// The images are compiled into this static library; registering them here keeps the linker
// from dropping them.
static void RegisterImageResources() {
    Q_INIT_RESOURCE(images);
}

namespace ui {
namespace {

QString& Root() {
    static QString root = [] {
        RegisterImageResources();
        return QStringLiteral(":/orvane");
    }();
    return root;
}

QPixmap Load(const QString& folder, int id, const QSize& size) {
    if (size.isEmpty()) return {};
    const QString base = Root() + "/" + folder + "/" + QString::number(id);
    if (QFile::exists(base + ".svg")) {
        QSvgRenderer renderer(base + ".svg");
        if (!renderer.isValid()) return {};
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        return pixmap;
    }
    QPixmap pixmap(base + ".png");
    if (pixmap.isNull()) return {};
    return pixmap.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

void SetImageResourceRoot(const QString& root) {
    Root() = root;
}

QString ImageResourceRoot() {
    return Root();
}

QPixmap LoadBitmapResource(int id, const QSize& size) {
    return Load("bitmaps", id, size);
}

QPixmap LoadIconResource(int id, const QSize& size) {
    return Load("icons", id, size);
}

QIcon LoadIconSet(int id) {
    QIcon icon;
    for (const int size : kIconSizes) {
        const QPixmap pixmap = LoadIconResource(id, QSize(size, size));
        if (!pixmap.isNull()) icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace ui
