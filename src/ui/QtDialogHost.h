#pragma once

#include "ui/DialogHost.h"

namespace ui {

// The dialog host of the program: real message boxes and windows, each run in a nested
// message loop of its own until it closes.
class QtDialogHost final : public DialogHost {
  public:
    int MessageBox(QWidget* owner, const std::string& text, const std::string& title,
                   uint32_t style) override;
    int RunModal(LDialog& dialog, QWidget* owner, const DialogTemplate& dialogTemplate) override;
    int RunPropertySheet(const PropertySheetTemplate& sheet, QWidget* owner) override;
    std::optional<std::string> ChooseFolder(QWidget* owner, const std::string& title) override;
};

}  // namespace ui
