#pragma once

#include <QPixmap>
#include <QTimer>
#include <QWidget>

namespace app {

// The splash screen shown while the program starts: bitmap 1 inside a 2-pixel dialog frame,
// and below it the product name in bold (16 pixels), the version line and the credits. The
// window is as wide as the bitmap plus 4 pixels and as high as the bitmap plus 88, centred on
// the screen, and shown at once. It closes itself 7000 ms after it was created (a one-shot
// timer) or at a left click.
//
// Create it with new: it deletes itself once closed, or goes with its owner (the main window,
// which it stays above). Main thread only.
class LSplashScreen final : public QWidget {
  public:
    static constexpr int kCloseAfterMs = 7000;
    static constexpr int kBitmapId = 1;
    static constexpr int kFrameWidth = 2;   // on each side of the bitmap
    static constexpr int kTextHeight = 84;  // below the bitmap, inside the frame

    explicit LSplashScreen(QWidget* owner);

    // The close timer: its interval in ms while it runs, −1 once it has fired or stopped.
    int TimerInterval() const;
    // Fires the close timer now, as if its time had come; false when it is not running.
    bool ElapseTimer();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QPixmap m_bitmap;
    QTimer m_closeTimer;
};

}  // namespace app
