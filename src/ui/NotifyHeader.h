#pragma once

#include <string>

class QWidget;

namespace ui {

// What a kNotifyMessage points to (lParam). Valid only while the message is handled.
// `from` is the control (or the property sheet) that sent it; `code` is one of the kNotify,
// kList or kPage codes of DialogMessages.h.
struct NotifyHeader {
    QWidget* from = nullptr;
    int id = 0;
    int code = 0;
};

// List view notifications: kListItemChanged (a row's selected state changed), kNotifyClick,
// kNotifyDoubleClick, kNotifyRightClick (row −1 when no row is hit), kListBeginLabelEdit
// (result true refuses the edit) and kListEndLabelEdit (`hasText` false when the edit was
// cancelled; result true keeps the new text in the row).
struct ListViewNotify : NotifyHeader {
    int row = -1;
    bool wasSelected = false;
    bool isSelected = false;
    bool hasText = false;
    std::string text;
};

}  // namespace ui
