#pragma once

#include <cstdint>

// Message numbers, command ids and notification codes of the dialog framework. Dialogs see
// everything that happens to them as (message, wParam, lParam) triples; the numbers follow the
// desktop convention the stored settings and the program's own messages (0x400 and up) were
// written against, so that numbers posted by workers and handled by dialogs stay the same.
namespace ui {

// --- Messages ---
inline constexpr uint32_t kDestroyMessage = 0x0002;
inline constexpr uint32_t kCloseMessage = 0x0010;  // the close box or Alt+F4
inline constexpr uint32_t kNotifyMessage =
    0x004E;  // wParam = control id, lParam = const NotifyHeader*
inline constexpr uint32_t kHelpMessage = 0x0053;     // F1
inline constexpr uint32_t kKeyDownMessage = 0x0100;  // wParam = virtual-key code (VirtualKeys.h)
inline constexpr uint32_t kKeyUpMessage = 0x0101;
inline constexpr uint32_t kSysKeyDownMessage = 0x0104;  // a key with Alt held, and F10
inline constexpr uint32_t kSysKeyUpMessage = 0x0105;
inline constexpr uint32_t kInitDialogMessage = 0x0110;
inline constexpr uint32_t kCommandMessage = 0x0111;  // wParam = MakeCommand(id, code)
inline constexpr uint32_t kTimerMessage = 0x0113;    // wParam = timer id
inline constexpr uint32_t kHScrollMessage = 0x0114;  // wParam = code | position << 16, lParam = id
inline constexpr uint32_t kHotKeyMessage = 0x0312;   // wParam = hot-key identifier
// The first number dialogs and workers may use for messages of their own.
inline constexpr uint32_t kUserMessage = 0x0400;

// Bits of a key message's lParam.
inline constexpr intptr_t kKeyRepeatCountMask = 0xFFFF;
inline constexpr intptr_t kKeyAltDownBit = intptr_t{1} << 29;
inline constexpr intptr_t kKeyWasDownBit = intptr_t{1} << 30;  // auto-repeat
inline constexpr intptr_t kKeyReleasedBit = intptr_t{1} << 31;

// --- Command ids with a fixed meaning ---
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;
inline constexpr int kIdHelp = 9;
inline constexpr int kIdStatic = -1;  // controls that are never looked up

// --- Results ---
inline constexpr int kResultOk = 1;
inline constexpr int kResultCancel = 2;
inline constexpr int kResultYes = 6;
inline constexpr int kResultNo = 7;
inline constexpr int kResultFailed = -1;  // the window could not be created

// --- Command notification codes ---
inline constexpr int kButtonClicked = 0;    // buttons, check boxes, menu items, statics with notify
inline constexpr int kSelectionChange = 1;  // combo and list boxes, changed by the user
inline constexpr int kDoubleClick = 2;      // list boxes
inline constexpr int kHoldPress = 0x10;     // hold buttons: left button went down
inline constexpr int kHoldRelease = 0x11;   // hold buttons: left button came up
inline constexpr int kEditChange = 0x300;   // edits and dB edits

// --- Scroll codes (kHScrollMessage) ---
inline constexpr int kScrollLineLeft = 0;
inline constexpr int kScrollLineRight = 1;
inline constexpr int kScrollPageLeft = 2;
inline constexpr int kScrollPageRight = 3;
inline constexpr int kScrollThumbPosition = 4;
inline constexpr int kScrollThumbTrack = 5;
inline constexpr int kScrollLeft = 6;
inline constexpr int kScrollRight = 7;
inline constexpr int kScrollEnd = 8;

// --- Notifications (kNotifyMessage) ---
inline constexpr int kNotifyClick = -2;
inline constexpr int kNotifyDoubleClick = -3;
inline constexpr int kNotifyRightClick = -5;
inline constexpr int kListItemChanged = -101;
inline constexpr int kListBeginLabelEdit = -105;
inline constexpr int kListEndLabelEdit = -106;
inline constexpr int kPageSetActive = -200;
inline constexpr int kPageKillActive = -201;
inline constexpr int kPageApply = -202;
inline constexpr int kPageReset = -203;
inline constexpr int kPageHelp = -205;
inline constexpr int kPageWizardBack = -206;
inline constexpr int kPageWizardNext = -207;
inline constexpr int kPageWizardFinish = -208;

// Message results a page sets for kPageApply.
inline constexpr intptr_t kPageResultNoError = 0;
inline constexpr intptr_t kPageResultInvalidNoChangePage = 2;

// --- Command packing ---
constexpr uintptr_t MakeCommand(int id, int code) {
    return (static_cast<uintptr_t>(static_cast<uint16_t>(code)) << 16) | static_cast<uint16_t>(id);
}
// Ids and codes are 16-bit signed values in the packed form.
constexpr int CommandId(uintptr_t wParam) {
    return static_cast<int16_t>(wParam & 0xFFFF);
}
constexpr int CommandCode(uintptr_t wParam) {
    return static_cast<uint16_t>((wParam >> 16) & 0xFFFF);
}

}  // namespace ui
