#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class QWidget;

// Running dialogs. Modal runs, message boxes and property sheets go through the dialog host
// (DialogHost.h); RunModeless (RunModeless.h) runs the program's own message loops.
namespace ui {

class DialogWindow;
class LDialog;
struct DialogTemplate;
struct PropertySheetTemplate;

int RunModal(LDialog& dialog, QWidget* owner, const DialogTemplate& dialogTemplate);
int ShowMessageBox(QWidget* owner, std::string_view text, std::string_view title, uint32_t style);
int RunPropertySheet(const PropertySheetTemplate& sheet, QWidget* owner);
// The desktop's folder chooser titled `title` (folders only, no preset folder): true, with the
// chosen folder's path in `path`, when the user chose one; `path` is untouched otherwise.
bool BrowseForFolder(QWidget* owner, std::string_view title, std::string& path);

// Opens `dialog` as a modeless window and shows it, without a loop of its own (the running
// loop drives it). False when the dialog has a window already or it cannot be created.
bool CreateModeless(LDialog& dialog, QWidget* owner, const DialogTemplate& dialogTemplate);

// --- For dialog hosts ---
// The window of a modal run, initialised and shown; null when the dialog has a window already
// or the window cannot be created.
DialogWindow* OpenModalWindow(LDialog& dialog, QWidget* owner,
                              const DialogTemplate& dialogTemplate);
// The owner of a modal run or a modeless loop: disabled while it runs, then enabled,
// activated and given the focus.
void DisableOwner(QWidget* owner);
void ReleaseOwner(QWidget* owner);
// Deletes the widget of a window that was destroyed (its deletion is deferred) by a run that
// made the window itself, once that run has ended. Only the caller knows that no code of the
// window is still on the stack, so the widgets of other destroyed windows are left to the
// running loop.
void DeleteDestroyedWindow(QWidget* window);

}  // namespace ui
