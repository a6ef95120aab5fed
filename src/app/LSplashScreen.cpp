#include "app/LSplashScreen.h"

#include <qdrawutil.h>
#include <QFile>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSvgRenderer>

#include "app/ProductTexts.h"
#include "ui/DialogFont.h"
#include "ui/ResourceImages.h"

namespace app {
namespace {

// The splash keeps its size when the picture is missing, so the texts still fit.
constexpr QSize kFallbackBitmapSize(360, 120);

// The size the picture was drawn for: an SVG's own size, or the pixel size of a PNG.
QSize NaturalBitmapSize(int id) {
    const QString base = ui::ImageResourceRoot() + "/bitmaps/" + QString::number(id);
    if (QFile::exists(base + ".svg")) {
        const QSvgRenderer renderer(base + ".svg");
        if (renderer.isValid() && !renderer.defaultSize().isEmpty()) return renderer.defaultSize();
    }
    const QPixmap pixmap(base + ".png");
    return pixmap.isNull() ? kFallbackBitmapSize : pixmap.size();
}

QString Text(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

LSplashScreen::LSplashScreen(QWidget* owner)
    : QWidget(owner, Qt::SplashScreen | Qt::FramelessWindowHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    const QSize bitmapSize = NaturalBitmapSize(kBitmapId);
    m_bitmap = ui::LoadBitmapResource(kBitmapId, bitmapSize);
    setFixedSize(bitmapSize.width() + 2 * kFrameWidth,
                 bitmapSize.height() + 2 * kFrameWidth + kTextHeight);

    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        QRect placed(QPoint(0, 0), size());
        placed.moveCenter(screen->availableGeometry().center());
        move(placed.topLeft());
    }

    m_closeTimer.setSingleShot(true);
    m_closeTimer.setInterval(kCloseAfterMs);
    connect(&m_closeTimer, &QTimer::timeout, this, &QWidget::close);
    show();
    m_closeTimer.start();
}

int LSplashScreen::TimerInterval() const {
    return m_closeTimer.isActive() ? m_closeTimer.interval() : -1;
}

bool LSplashScreen::ElapseTimer() {
    if (!m_closeTimer.isActive()) return false;
    m_closeTimer.stop();
    close();
    return true;
}

void LSplashScreen::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    qDrawWinPanel(&painter, rect(), palette(), false);
    painter.drawPixmap(kFrameWidth, kFrameWidth, m_bitmap);

    const int textTop = height() - kFrameWidth - kTextHeight;
    const int textWidth = width() - 2 * kFrameWidth;
    const QFont base = ui::DialogFont("Verdana", 9);
    QFont nameFont = base;
    nameFont.setPixelSize(16);
    nameFont.setBold(true);
    painter.setPen(palette().windowText().color());
    painter.setFont(nameFont);
    painter.drawText(QRect(kFrameWidth, textTop + 6, textWidth, 22), Qt::AlignCenter,
                     Text(kProductName));
    painter.setFont(base);
    painter.drawText(QRect(kFrameWidth, textTop + 30, textWidth, 18), Qt::AlignCenter,
                     Text(kVersionLine));
    painter.drawText(QRect(kFrameWidth + 8, textTop + 48, textWidth - 16, 34),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, Text(kCreditsLine));
}

void LSplashScreen::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_closeTimer.stop();
    close();
}

}  // namespace app
