#pragma once

#include <cstdint>
#include <optional>
#include <string>

class QKeyEvent;

// The one table between Qt's keys and the virtual-key codes that settings store ("keyN") and
// dialogs compare in their key messages (13 Enter, 27 Escape, 112 F1 …).
namespace ui {

inline constexpr uint32_t kVkReturn = 13;
inline constexpr uint32_t kVkShift = 16;
inline constexpr uint32_t kVkControl = 17;
inline constexpr uint32_t kVkMenu = 18;  // Alt
inline constexpr uint32_t kVkEscape = 27;
inline constexpr uint32_t kVkF1 = 112;
inline constexpr uint32_t kVkF10 = 121;
// Keys of the main window's keyboard map and the hot keys.
inline constexpr uint32_t kVkEnd = 35;
inline constexpr uint32_t kVkHome = 36;
inline constexpr uint32_t kVkLeft = 37;
inline constexpr uint32_t kVkUp = 38;
inline constexpr uint32_t kVkRight = 39;
inline constexpr uint32_t kVkDown = 40;
inline constexpr uint32_t kVkNumpad2 = 98;
inline constexpr uint32_t kVkNumpad4 = 100;
inline constexpr uint32_t kVkNumpad6 = 102;
inline constexpr uint32_t kVkNumpad8 = 104;
inline constexpr uint32_t kVkF7 = 118;
inline constexpr uint32_t kVkF8 = 119;
inline constexpr uint32_t kVkInsert = 45;
inline constexpr uint32_t kVkDelete = 46;
inline constexpr uint32_t kVkD = 'D';
inline constexpr uint32_t kVkN = 'N';
inline constexpr uint32_t kVkO = 'O';
inline constexpr uint32_t kVkR = 'R';
inline constexpr uint32_t kVkS = 'S';
inline constexpr uint32_t kVkW = 'W';
inline constexpr uint32_t kVkNumpad0 = 96;
inline constexpr uint32_t kVkNumpad1 = 97;
inline constexpr uint32_t kVkNumpad5 = 101;
inline constexpr uint32_t kVkNumpad7 = 103;
inline constexpr uint32_t kVkDecimal = 110;
inline constexpr uint32_t kVkF2 = 113;
inline constexpr uint32_t kVkF5 = 116;
inline constexpr uint32_t kVkF9 = 120;
inline constexpr uint32_t kVkF11 = 122;
inline constexpr uint32_t kVkF12 = 123;

// The virtual-key code of a Qt key (Qt::Key), 0 when it has none. `keypad` tells a key of the
// numeric keypad (Qt::KeypadModifier): keypad digits become the keypad codes 96 … 105 and the
// keypad operators 106 … 111, while keypad navigation keys (Num Lock off) share the codes of
// the navigation keys. Shifted symbols of the US layout map to their unshifted key ("!" → '1').
uint32_t VirtualKeyFromQt(int qtKey, bool keypad);

// The X keysym of the key a virtual-key code stands for (letters unshifted, keypad keys as
// keypad keys), 0 for codes that name no key (0, 70000 …).
uint32_t KeysymFromVirtualKey(uint32_t virtualKey);
// The key's name as the desktop writes it in shortcuts ("F5", "Return", "Num+0"); "" for codes
// that name no key.
std::string VirtualKeyName(uint32_t virtualKey);

// A key event as a key message: kKeyDownMessage/kKeyUpMessage, or the kSysKey… messages while
// Alt is held and for F10; wParam the virtual-key code; lParam the repeat count 1 with the Alt,
// auto-repeat and release bits of DialogMessages.h. `repeat` says that a press repeats a key
// that is held (HeldKeys decides it). Nothing for keys without a code.
struct KeyMessage {
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};
std::optional<KeyMessage> KeyMessageFromEvent(const QKeyEvent& event, bool repeat);

}  // namespace ui
