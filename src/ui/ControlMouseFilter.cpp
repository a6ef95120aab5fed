#include "ui/ControlMouseFilter.h"

#include <QMouseEvent>
#include <QWidget>

#include "ui/DialogMessages.h"
#include "ui/DialogWindow.h"

namespace ui {

ControlMouseFilter::ControlMouseFilter(QWidget* control, DialogWindow* window, int id, Mode mode)
    : QObject(control), m_window(window), m_id(id), m_mode(mode) {
    control->installEventFilter(this);
}

bool ControlMouseFilter::eventFilter(QObject* /*watched*/, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease)
        return false;
    if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton || !m_window) return false;
    // A quick second press arrives as a double click; it is still a press, so presses and
    // releases stay paired.
    const bool press = type != QEvent::MouseButtonRelease;
    if (m_mode == Mode::kHoldButton) {
        m_window->SendCommand(m_id, press ? kHoldPress : kHoldRelease);
    } else if (press) {
        m_window->SendCommand(m_id, kButtonClicked);
    }
    return false;
}

}  // namespace ui
