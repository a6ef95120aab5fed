#pragma once

#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace ui {

// Posts a command notification (the control's id, `code`) to the dialog that holds a control.
using PostNotification = std::function<void(int code)>;

// Creates a control of a registered class inside `parent` with the template's style bits
// (the low 16 bits are the class's own). `notify` posts notifications to the dialog.
using ControlFactory =
    std::function<QWidget*(QWidget* parent, uint32_t style, PostNotification notify)>;

// Dialog templates place custom controls by class name; a class must be registered before a
// dialog that uses it is created, or the dialog cannot be created. Main thread only.
// Returns false (and keeps the first) when the class is registered already.
bool RegisterControlClass(const std::string& className, ControlFactory factory);
bool IsControlClassRegistered(const std::string& className);
// Nothing when the class is unknown.
const ControlFactory* FindControlClass(const std::string& className);

}  // namespace ui
