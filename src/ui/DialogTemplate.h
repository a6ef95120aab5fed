#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ui/ControlTemplate.h"
#include "ui/MenuTemplate.h"

namespace ui {

enum DialogStyle : uint32_t {
    kDialogNoStyle = 0,
    kDialogCentered = 1u << 0,  // centred on the screen instead of placed at (x, y)
    kDialogChild = 1u << 1,     // a page inside a property sheet: no frame, no caption
    kDialogMinimizeBox = 1u << 2,
    // A program's main window as the desktop knows it (a normal window, not a dialog), with
    // minimize and maximize boxes.
    kDialogTopLevel = 1u << 3,
    // The user may make it larger than the template (never smaller); controls follow their
    // ControlTemplate::resize rule.
    kDialogResizable = 1u << 4,
};

// A dialog as a small description: caption, client size and placement in dialog units,
// font, optional menu bar, and the controls. Turned into widgets by DialogWindow. Dialog
// units are measured with this font (falling back to the desktop's sans-serif font when the
// face is not installed), so a template keeps its proportions on any screen.
struct DialogTemplate {
    int id = 0;          // the number other parts know the dialog by (0 for named ones)
    std::string name{};  // the name of a named template ("LProgressDialog")
    std::string caption{};
    DialogRect rect{};  // x, y relative to the owner's top-left corner (the screen without one)
    uint32_t style = kDialogNoStyle;
    std::string fontFace = "Verdana";
    int fontPoints = 8;
    int margin = 0;       // dialog units of room around the controls, on every side
    MenuTemplate menu{};  // empty: no menu bar
    std::vector<ControlTemplate> controls{};
};

}  // namespace ui
