#pragma once

#include <QWidget>

#include <cstdint>

#include "ui/ControlClasses.h"

class QLineEdit;

namespace ui {

// A level setting in whole dB: an edit box (the left 32 pixels, text "-15dB", "0dB", "--dB")
// beside a slider, dark green below 0 dB and red above, with a grey thumb. The user sets it by
// dragging on the slider or by typing; every change the user makes posts the dialog a command
// (the control's id, kEditChange); changes made by the program do not. The value always lies
// within the range (default −36 … +12); typed text that reads outside it is kept as typed
// while the value is limited ("--dB" reads as −127 and sets the minimum).
class LDBEdit final : public QWidget {
    Q_OBJECT
  public:
    static constexpr const char* kClassName = "LDBEdit";
    // Style bit: a sunken one-pixel frame, everything one pixel inside it.
    static constexpr uint32_t kFramed = 0x1000;
    static constexpr int kEditWidth = 32;

    LDBEdit(QWidget* parent, uint32_t style);

    // Makes the class available to dialog templates; false when it was registered already.
    static bool Register();

    // Limited to the range; sets the edit box's text; no notification.
    void SetValue(int value);
    int Value() const { return m_value; }
    void SetRange(int minimum, int maximum);
    int Minimum() const { return m_minimum; }
    int Maximum() const { return m_maximum; }
    void SetNotify(PostNotification notify) { m_notify = std::move(notify); }

    QLineEdit* EditBox() const { return m_edit; }
    // The slider's left edge (x0) and width in pixels.
    int SliderLeft() const;
    int SliderWidth() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QRect Inner() const;
    void FitEditFont();
    // Stores the limited value and repaints what moved; true when it changed.
    bool StoreValue(int value);
    void SetValueFromX(int x);
    void OnTextEdited();
    void Notify();

    QLineEdit* m_edit;
    uint32_t m_style;
    int8_t m_value = 0;
    int8_t m_minimum = -36;
    int8_t m_maximum = 12;
    bool m_dragging = false;
    PostNotification m_notify;
};

}  // namespace ui
