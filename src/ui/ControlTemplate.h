#pragma once

#include <cstdint>
#include <string>

#include "ui/DialogMessages.h"

namespace ui {

// A rectangle in dialog units (DialogUnits.h).
struct DialogRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

enum class ControlKind {
    kStatic,         // text; kAlignRight/kAlignCenter, kNotify (clicks send kButtonClicked),
                     // kEndEllipsis
    kFrame,          // an empty sunken frame
    kGroupBox,       // a frame with a caption
    kIcon,           // icon resource `resource`, 32 × 32
    kBitmap,         // bitmap resource `resource`, scaled to the rectangle
    kPushButton,     // kDefaultButton, kBitmapButton
    kCheckBox,       // kPushLike makes it a push button that stays down
    kRadioButton,    // one choice among the radio buttons that follow each other in the template
    kEdit,           // one line; kReadOnly, kPassword, kNumber, kAlignRight
    kMultiLineEdit,  // kReadOnly, kWantReturn, kVScroll
    kComboBox,       // drop-down list to choose from; kEditable lets the user type
    kListBox,        // lines of text with item data
    kListView,       // rows and columns (report view); kEditLabels, kSortAscending
    kProgressBar,    // range 0 … 100
    kHScrollBar,     // range 0 … 100
    kCustom,         // a registered control class (ControlClasses.h), found by `className`
};

// Style flags. The low 16 bits belong to custom control classes (for example the frame bit
// of the dB controls); the flags below apply to the kinds named with them.
enum ControlStyle : uint32_t {
    kNoStyle = 0,
    kDefaultButton = 1u << 16,
    kBitmapButton = 1u << 17,
    kPushLike = 1u << 18,
    kReadOnly = 1u << 19,
    kPassword = 1u << 20,
    kNumber = 1u << 21,
    kWantReturn = 1u << 22,
    kVScroll = 1u << 23,
    kAlignRight = 1u << 24,
    kAlignCenter = 1u << 25,
    kNotify = 1u << 26,
    kEditable = 1u << 27,
    kEditLabels = 1u << 28,
    kSortAscending = 1u << 29,
    kHidden = 1u << 30,
    kDisabled = 1u << 31,
    // Of statics: one line that ends in "…" where the text does not fit (the bit that list
    // views use for kEditLabels).
    kEndEllipsis = kEditLabels,
};

// How a control follows a resizable dialog (kDialogResizable): of the width and height the
// dialog has gained over its template, the shares (0 … 1) by which the control moves right and
// down and grows wider and taller. The default stays where the template puts it.
struct ControlResize {
    float moveX = 0;
    float growX = 0;
    float moveY = 0;
    float growY = 0;
};

// One control of a dialog template. Controls are created in template order, which is also
// the keyboard (Tab) order.
struct ControlTemplate {
    ControlKind kind = ControlKind::kStatic;
    int id = kIdStatic;
    DialogRect rect{};
    std::string text{};  // caption; "\n" breaks lines in statics
    uint32_t style = kNoStyle;
    int resource = 0;         // icon or bitmap resource of kIcon and kBitmap
    std::string className{};  // of kCustom
    ControlResize resize{};
};

}  // namespace ui
