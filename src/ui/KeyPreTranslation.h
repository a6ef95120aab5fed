#pragma once

#include <QObject>

#include <optional>

#include "ui/HeldKeys.h"

class QKeyEvent;

namespace ui {

// The application-wide event filter that gives the innermost message loop's pre-translation
// step (MessageLoopFrame) the first look at every key event. It looks at key events where
// they enter a top-level window, before Qt hands them to the focus widget, so each key press
// or release is offered exactly once; a consumed event never reaches any widget.
//
// A held key is offered as one key-down, repeats marked as such, and one key-up when it is
// really let go, whether or not the display repeats keys and however busy the machine is: on
// X the server is asked for detectable auto-repeat, so no release is sent for a repeat.
class KeyPreTranslation final : public QObject {
    Q_OBJECT
  public:
    // Installs the filter on the application once (a QCoreApplication must exist).
    static void Install();

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit KeyPreTranslation(QObject* parent);
    // Whether this key event is a repeat; nothing for the release half of a repeat pair, which
    // is no key-up.
    std::optional<bool> TrackHeldKey(const QKeyEvent& event);

    HeldKeys m_heldKeys;
};

}  // namespace ui
