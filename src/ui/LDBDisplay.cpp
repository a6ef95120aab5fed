#include "ui/LDBDisplay.h"

#include <QEvent>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

#include "audio/LevelRecord.h"
#include "ui/ControlClasses.h"
#include "ui/DBScale.h"

namespace ui {
namespace {

const QColor kGrey(128, 128, 128);

// A lit segment two pixels wide and a dark gap, with a brighter top row, so the bars read
// as rows of small lamps.
QPixmap SegmentPattern(const QColor& top, const QColor& lit, const QColor& gap) {
    constexpr int kWidth = 3;
    constexpr int kHeight = 16;
    QPixmap pattern(kWidth, kHeight);
    pattern.fill(lit);
    QPainter painter(&pattern);
    painter.setPen(gap);
    painter.drawLine(kWidth - 1, 0, kWidth - 1, kHeight - 1);
    painter.setPen(top);
    painter.drawLine(0, 0, kWidth - 2, 0);
    return pattern;
}

}  // namespace

LDBDisplay::LDBDisplay(QWidget* parent, uint32_t style)
    : QWidget(parent), m_style(style), m_green(GreenPattern()), m_red(RedPattern()) {
    m_levels.fill(static_cast<int8_t>(kScaleMinimumDb));
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool LDBDisplay::Register() {
    return RegisterControlClass(kClassName,
                                [](QWidget* parent, uint32_t style, PostNotification) -> QWidget* {
                                    return new LDBDisplay(parent, style);
                                });
}

QPixmap LDBDisplay::GreenPattern() {
    return SegmentPattern(QColor(140, 255, 140), QColor(0, 210, 0), QColor(0, 96, 0));
}

QPixmap LDBDisplay::RedPattern() {
    return SegmentPattern(QColor(255, 150, 150), QColor(225, 0, 0), QColor(104, 0, 0));
}

int LDBDisplay::Level(int channel) const {
    return channel >= 0 && channel < kMaxChannels ? m_levels[static_cast<size_t>(channel)]
                                                  : kScaleMinimumDb;
}

int LDBDisplay::BarWidth() const {
    return width() - ((m_style & kFramed) ? 1 : 0);
}

int LDBDisplay::BarHeight() const {
    return height() - ((m_style & kFramed) ? 1 : 0);
}

void LDBDisplay::UpdateMeter(const audio::LevelRecord& levels) {
    const int channels = std::min(static_cast<int>(levels.channels), kMaxChannels);
    const int width = BarWidth();
    const int height = BarHeight();
    for (int k = 0; k < channels; ++k) {
        const auto slot = static_cast<size_t>(k);
        const int level =
            std::clamp(static_cast<int>(levels.levels[slot]), kScaleMinimumDb, kScaleMaximumDb);
        if (level == m_levels[slot]) continue;
        const int before = MeterLevelX(m_levels[slot], width);
        const int after = MeterLevelX(level, width);
        m_levels[slot] = static_cast<int8_t>(level);
        const int top = MeterBandTop(k, channels, height);
        const int bottom = MeterBandTop(k + 1, channels, height);
        update(QRect(std::min(before, after), top, std::abs(after - before) + 1, bottom - top));
    }
    if (channels != m_channels) {
        m_channels = static_cast<uint16_t>(channels);
        update();
    }
}

void LDBDisplay::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) update();
    QWidget::changeEvent(event);
}

void LDBDisplay::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (m_channels == 0 || !isEnabled()) {
        painter.fillRect(rect(), kGrey);
    } else {
        const int width = BarWidth();
        const int height = BarHeight();
        const int zero = MeterLevelX(0, width);
        for (int k = 0; k < m_channels; ++k) {
            const int level = m_levels[static_cast<size_t>(k)];
            const int top = MeterBandTop(k, m_channels, height);
            const int band = MeterBandTop(k + 1, m_channels, height) - top;
            const int greenEnd = MeterLevelX(std::min(level, 0), width);
            const int barEnd = level > 0 ? MeterLevelX(level, width) : greenEnd;
            painter.setBrushOrigin(0, top);
            painter.fillRect(0, top, greenEnd, band, m_green);
            if (level > 0) painter.fillRect(zero, top, barEnd - zero, band, m_red);
            painter.fillRect(barEnd, top, width - barEnd, band, Qt::black);
        }
    }
    if (m_style & kFramed) {
        painter.setPen(Qt::white);
        painter.drawLine(0, height() - 1, width() - 1, height() - 1);
        painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
    }
}

}  // namespace ui
