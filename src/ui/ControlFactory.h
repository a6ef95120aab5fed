#pragma once

class QWidget;

namespace ui {

class DialogWindow;
struct ControlTemplate;

// Creates the widget for one template control inside `parent` (the window's client area),
// placed and sized in the window's dialog units, and connects its signals so that the window
// receives them as command notifications (kCommandMessage with the control's id), list view
// notifications (kNotifyMessage) or scroll messages (kHScrollMessage). Null when a custom
// control's class is not registered.
QWidget* CreateControl(const ControlTemplate& control, DialogWindow& window, QWidget* parent);

}  // namespace ui
