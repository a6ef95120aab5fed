#include "ui/LDBEdit.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "store/ProfileValues.h"
#include "ui/DBScale.h"
#include "ui/DialogMessages.h"

namespace ui {
namespace {

const QColor kDarkGreen(0, 128, 0);
const QColor kRed(192, 0, 0);
const QColor kDarkGrey(128, 128, 128);
const QColor kLightGrey(192, 192, 192);

// Typed text is read from its first characters only.
constexpr int kTypedCharacters = 6;
// Focus selects at most this many characters of the text.
constexpr int kFocusSelection = 8;
// The widest text the box shows for the default range, and the room for it: the box keeps
// two pixels each side and one for the cursor.
constexpr const char* kWidestText = "-36dB";
constexpr int kTextRoom = LDBEdit::kEditWidth - 5;

void FillSpan(QPainter& painter, int from, int to, int top, int height, const QColor& colour) {
    if (to > from) painter.fillRect(from, top, to - from, height, colour);
}

}  // namespace

LDBEdit::LDBEdit(QWidget* parent, uint32_t style)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_style(style) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setFocusProxy(m_edit);
    m_edit->setFrame(false);
    m_edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_edit->setTextMargins(0, 0, 0, 0);
    m_edit->setAutoFillBackground(true);
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::textEdited, this, [this] { OnTextEdited(); });
    FitEditFont();
}

// The box is 32 pixels wide whatever the font; fonts wider than the one it was made for (most
// desktop sans-serif faces) are made smaller until a level fits.
void LDBEdit::FitEditFont() {
    QFont fitted = font();
    constexpr qreal kSmallest = 5.0;
    while (fitted.pointSizeF() > kSmallest &&
           QFontMetrics(fitted).horizontalAdvance(QString::fromLatin1(kWidestText)) > kTextRoom)
        fitted.setPointSizeF(fitted.pointSizeF() - 0.5);
    m_edit->setFont(fitted);
}

bool LDBEdit::Register() {
    return RegisterControlClass(
        kClassName, [](QWidget* parent, uint32_t style, PostNotification notify) -> QWidget* {
            auto* edit = new LDBEdit(parent, style);
            edit->SetNotify(std::move(notify));
            return edit;
        });
}

QRect LDBEdit::Inner() const {
    return (m_style & kFramed) ? rect().adjusted(1, 1, -1, -1) : rect();
}

int LDBEdit::SliderLeft() const {
    return Inner().left() + kEditWidth;
}

int LDBEdit::SliderWidth() const {
    return std::max(0, Inner().right() + 1 - SliderLeft());
}

void LDBEdit::resizeEvent(QResizeEvent* /*event*/) {
    const QRect inner = Inner();
    m_edit->setGeometry(inner.left(), inner.top(), kEditWidth, inner.height());
}

void LDBEdit::SetValue(int value) {
    StoreValue(value);
    m_edit->setText(QString::fromStdString(store::FormatLevel(m_value)));
}

void LDBEdit::SetRange(int minimum, int maximum) {
    m_minimum = static_cast<int8_t>(std::clamp(minimum, -127, 127));
    m_maximum = static_cast<int8_t>(std::clamp(maximum, -127, 127));
    update();
}

bool LDBEdit::StoreValue(int value) {
    const int limited =
        std::clamp(value, static_cast<int>(m_minimum),
                   std::max(static_cast<int>(m_minimum), static_cast<int>(m_maximum)));
    if (limited == m_value) return false;
    const int x0 = SliderLeft();
    const int width = SliderWidth();
    const int before = SliderPosition(m_value, m_minimum, m_maximum, x0, width);
    const int after = SliderPosition(limited, m_minimum, m_maximum, x0, width);
    m_value = static_cast<int8_t>(limited);
    // Everything between the two thumbs changes colour; the thumbs reach a few pixels around
    // their positions (and sit further left at the right end).
    const int right = x0 + width;
    const int from =
        std::min({before, after, SliderThumbLeft(before, right), SliderThumbLeft(after, right)}) -
        1;
    const int to = std::max(before, after) + 3;
    const QRect inner = Inner();
    update(QRect(from, inner.top(), to - from, inner.height()));
    return true;
}

void LDBEdit::SetValueFromX(int x) {
    const int value = SliderValueFromX(x, kEditWidth, m_minimum, m_maximum, SliderWidth());
    if (StoreValue(value)) {
        m_edit->setText(QString::fromStdString(store::FormatLevel(m_value)));
        Notify();
    }
}

void LDBEdit::OnTextEdited() {
    const std::string typed = m_edit->text().left(kTypedCharacters).toStdString();
    if (StoreValue(store::ParseLevel(typed))) Notify();
}

void LDBEdit::Notify() {
    if (m_notify) m_notify(kEditChange);
}

void LDBEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    m_edit->setFocus(Qt::MouseFocusReason);
    const int x = static_cast<int>(event->position().x());
    if (x < kEditWidth) return;
    m_dragging = true;
    SetValueFromX(x);
}

void LDBEdit::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) SetValueFromX(static_cast<int>(event->position().x()));
}

void LDBEdit::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) m_dragging = false;
}

void LDBEdit::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange) update();
    if (event->type() == QEvent::FontChange) FitEditFont();
    QWidget::changeEvent(event);
}

bool LDBEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_edit && event->type() == QEvent::FocusIn) {
        // Let the edit box take the focus first, then select the start of its text.
        static_cast<QObject*>(m_edit)->event(event);
        m_edit->setSelection(0, std::min(kFocusSelection, static_cast<int>(m_edit->text().size())));
        return true;
    }
    return false;
}

void LDBEdit::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    if (m_style & kFramed) {
        painter.setPen(kDarkGrey);
        painter.drawLine(0, 0, width() - 1, 0);
        painter.drawLine(0, 0, 0, height() - 1);
        painter.setPen(Qt::white);
        painter.drawLine(0, height() - 1, width() - 1, height() - 1);
        painter.drawLine(width() - 1, 0, width() - 1, height() - 1);
    }
    const QRect inner = Inner();
    const int x0 = SliderLeft();
    const int right = x0 + SliderWidth();
    const int top = inner.top();
    const int height = inner.height();
    const int position = SliderPosition(m_value, m_minimum, m_maximum, x0, SliderWidth());
    const int zero =
        std::clamp(SliderZeroPosition(m_minimum, m_maximum, x0, SliderWidth()), x0, right);
    const bool enabled = isEnabled();
    const int greenEnd = m_value < 0 ? position : zero;
    FillSpan(painter, x0, greenEnd, top, height, enabled ? kDarkGreen : kDarkGrey);
    int blackStart = greenEnd;
    if (m_value >= 0) {
        FillSpan(painter, zero, position, top, height, enabled ? kRed : kDarkGrey);
        blackStart = std::max(zero, position);
    }
    FillSpan(painter, std::max(x0, blackStart), right, top, height,
             enabled ? Qt::black : kDarkGrey);

    const int thumb = SliderThumbLeft(position, right);
    const int bottom = top + height - 1;
    painter.fillRect(thumb, top, 3, height, kLightGrey);
    painter.setPen(Qt::white);
    painter.drawLine(thumb, top, thumb + 2, top);
    painter.drawLine(thumb, top, thumb, bottom);
    painter.setPen(Qt::black);
    painter.drawLine(thumb + 2, top, thumb + 2, bottom);
    painter.drawLine(thumb, bottom, thumb + 2, bottom);
}

}  // namespace ui
