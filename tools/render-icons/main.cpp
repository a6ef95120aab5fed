// Draws the program's icon (an SVG file) at the sizes desktops look for and lays the pictures
// out as an icon theme expects: render-icons SVG NAME OUTPUT_FOLDER makes
// OUTPUT_FOLDER/hicolor/<n>x<n>/apps/NAME.png for every size (the SVG itself is the scalable
// one). Runs at build time, without a display.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>

namespace {

constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

bool Render(QSvgRenderer& renderer, int size, const QString& path) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter);
    painter.end();
    return QDir().mkpath(QFileInfo(path).path()) && image.save(path, "PNG");
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: render-icons SVG NAME OUTPUT_FOLDER\n");
        return 2;
    }
    const QString svg = QString::fromLocal8Bit(argv[1]);
    const QString name = QString::fromLocal8Bit(argv[2]);
    const QString theme = QString::fromLocal8Bit(argv[3]) + "/hicolor/";
    QSvgRenderer renderer(svg);
    if (!renderer.isValid()) {
        std::fprintf(stderr, "render-icons: %s is not a picture\n", argv[1]);
        return 1;
    }
    for (const int size : kSizes) {
        const QString path = theme + QStringLiteral("%1x%1/apps/").arg(size) + name + ".png";
        if (!Render(renderer, size, path)) {
            std::fprintf(stderr, "render-icons: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
