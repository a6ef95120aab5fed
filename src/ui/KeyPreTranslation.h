#pragma once

#include <QObject>

namespace ui {

// The application-wide event filter that gives the innermost message loop's pre-translation
// step (MessageLoopFrame) the first look at every key event. It looks at key events where
// they enter a top-level window, before Qt hands them to the focus widget, so each key press
// or release is offered exactly once; a consumed event never reaches any widget.
class KeyPreTranslation final : public QObject {
    Q_OBJECT
  public:
    // Installs the filter on the application once (a QCoreApplication must exist).
    static void Install();

    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    explicit KeyPreTranslation(QObject* parent) : QObject(parent) {}
};

}  // namespace ui
