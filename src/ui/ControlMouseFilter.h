#pragma once

#include <QObject>
#include <QPointer>

namespace ui {

class DialogWindow;

// Turns left-button presses on a control into command notifications to its dialog, before the
// control's own handling: a hold button reports the press (kHoldPress) and the release
// (kHoldRelease), a static with the notify style reports a click (kButtonClicked) on the
// press. The filter is a child of the control it watches.
class ControlMouseFilter final : public QObject {
    Q_OBJECT
  public:
    enum class Mode { kHoldButton, kStaticClick };

    ControlMouseFilter(QWidget* control, DialogWindow* window, int id, Mode mode);

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QPointer<DialogWindow> m_window;
    int m_id;
    Mode m_mode;
};

}  // namespace ui
