#pragma once

#include <cstdint>
#include <optional>
#include <string>

class QWidget;

namespace ui {

class LDialog;
struct DialogTemplate;
struct PropertySheetTemplate;

// Message box styles: buttons in the low nibble, the icon in the next.
enum MessageBoxStyle : uint32_t {
    kMbOk = 0x00,
    kMbOkCancel = 0x01,
    kMbYesNoCancel = 0x03,
    kMbYesNo = 0x04,
    kMbIconStop = 0x10,
    kMbIconQuestion = 0x20,
    kMbIconExclamation = 0x30,
    kMbIconInformation = 0x40,
};
inline constexpr uint32_t kMbButtonsMask = 0x0F;
inline constexpr uint32_t kMbIconMask = 0xF0;

// The one seam through which every message box, modal dialog run, property sheet and folder
// chooser of the program passes, so that tests can answer them (ScriptedDialogHost) while the
// program shows them (QtDialogHost). Main thread only. Results: kResultOk, kResultCancel,
// kResultYes, kResultNo (DialogMessages.h), kResultFailed when a window could not be created.
class DialogHost {
  public:
    virtual ~DialogHost() = default;

    virtual int MessageBox(QWidget* owner, const std::string& text, const std::string& title,
                           uint32_t style) = 0;
    // Runs `dialog` modally from `dialogTemplate` over `owner` (disabled meanwhile) and returns
    // the result it ended with. kResultFailed when the dialog already has a window.
    virtual int RunModal(LDialog& dialog, QWidget* owner, const DialogTemplate& dialogTemplate) = 0;
    // kResultOk when the sheet was closed with OK (or Finish), kResultCancel otherwise.
    virtual int RunPropertySheet(const PropertySheetTemplate& sheet, QWidget* owner) = 0;
    // The desktop's folder chooser titled `title`, showing folders only and starting nowhere
    // in particular: the chosen folder's path, or nothing when the user cancelled.
    virtual std::optional<std::string> ChooseFolder(QWidget* owner, const std::string& title) = 0;
};

// The host in use: the installed one, else the one that shows real windows.
DialogHost& CurrentDialogHost();
// Installs `host` (null: back to the real one); returns the one installed before.
DialogHost* InstallDialogHost(DialogHost* host);

}  // namespace ui
