#include "ui/VirtualKeys.h"

#include <QKeyEvent>
#include <QKeySequence>

#include <array>
#include <utility>

#include "ui/DialogMessages.h"

namespace ui {
namespace {

// One row per Qt key: its virtual-key code, and the X keysym of the key that code stands for
// (0 for the shifted symbols, whose code is that of the unshifted key listed before them).
struct KeyPair {
    int qtKey;
    uint32_t virtualKey;
    uint32_t keysym = 0;
};

// Keys whose code does not follow from a range.
constexpr std::array kKeys{
    KeyPair{Qt::Key_Backspace, 8, 0xff08},
    KeyPair{Qt::Key_Tab, 9, 0xff09},
    KeyPair{Qt::Key_Backtab, 9},
    KeyPair{Qt::Key_Clear, 12, 0xff0b},
    KeyPair{Qt::Key_Return, 13, 0xff0d},
    KeyPair{Qt::Key_Enter, 13},
    KeyPair{Qt::Key_Shift, 16, 0xffe1},
    KeyPair{Qt::Key_Control, 17, 0xffe3},
    KeyPair{Qt::Key_Alt, 18, 0xffe9},
    KeyPair{Qt::Key_AltGr, 18},
    KeyPair{Qt::Key_Pause, 19, 0xff13},
    KeyPair{Qt::Key_CapsLock, 20, 0xffe5},
    KeyPair{Qt::Key_Escape, 27, 0xff1b},
    KeyPair{Qt::Key_Space, 32, 0x20},
    KeyPair{Qt::Key_PageUp, 33, 0xff55},
    KeyPair{Qt::Key_PageDown, 34, 0xff56},
    KeyPair{Qt::Key_End, 35, 0xff57},
    KeyPair{Qt::Key_Home, 36, 0xff50},
    KeyPair{Qt::Key_Left, 37, 0xff51},
    KeyPair{Qt::Key_Up, 38, 0xff52},
    KeyPair{Qt::Key_Right, 39, 0xff53},
    KeyPair{Qt::Key_Down, 40, 0xff54},
    KeyPair{Qt::Key_Print, 44, 0xff61},
    KeyPair{Qt::Key_Insert, 45, 0xff63},
    KeyPair{Qt::Key_Delete, 46, 0xffff},
    KeyPair{Qt::Key_Meta, 91, 0xffeb},
    KeyPair{Qt::Key_Menu, 93, 0xff67},
    KeyPair{Qt::Key_NumLock, 144, 0xff7f},
    KeyPair{Qt::Key_ScrollLock, 145, 0xff14},
    KeyPair{Qt::Key_Semicolon, 186, 0x3b},
    KeyPair{Qt::Key_Colon, 186},
    KeyPair{Qt::Key_Equal, 187, 0x3d},
    KeyPair{Qt::Key_Plus, 187},
    KeyPair{Qt::Key_Comma, 188, 0x2c},
    KeyPair{Qt::Key_Less, 188},
    KeyPair{Qt::Key_Minus, 189, 0x2d},
    KeyPair{Qt::Key_Underscore, 189},
    KeyPair{Qt::Key_Period, 190, 0x2e},
    KeyPair{Qt::Key_Greater, 190},
    KeyPair{Qt::Key_Slash, 191, 0x2f},
    KeyPair{Qt::Key_Question, 191},
    KeyPair{Qt::Key_QuoteLeft, 192, 0x60},
    KeyPair{Qt::Key_AsciiTilde, 192},
    KeyPair{Qt::Key_BracketLeft, 219, 0x5b},
    KeyPair{Qt::Key_BraceLeft, 219},
    KeyPair{Qt::Key_Backslash, 220, 0x5c},
    KeyPair{Qt::Key_Bar, 220},
    KeyPair{Qt::Key_BracketRight, 221, 0x5d},
    KeyPair{Qt::Key_BraceRight, 221},
    KeyPair{Qt::Key_Apostrophe, 222, 0x27},
    KeyPair{Qt::Key_QuoteDbl, 222},
    KeyPair{Qt::Key_Exclam, '1'},
    KeyPair{Qt::Key_At, '2'},
    KeyPair{Qt::Key_NumberSign, '3'},
    KeyPair{Qt::Key_Dollar, '4'},
    KeyPair{Qt::Key_Percent, '5'},
    KeyPair{Qt::Key_AsciiCircum, '6'},
    KeyPair{Qt::Key_Ampersand, '7'},
    KeyPair{Qt::Key_Asterisk, '8'},
    KeyPair{Qt::Key_ParenLeft, '9'},
    KeyPair{Qt::Key_ParenRight, '0'},
};

constexpr std::array kKeypadOperators{
    KeyPair{Qt::Key_Asterisk, 106, 0xffaa},
    KeyPair{Qt::Key_Plus, 107, 0xffab},
    KeyPair{Qt::Key_Minus, 109, 0xffad},
    KeyPair{Qt::Key_Period, 110, 0xffae},
    KeyPair{Qt::Key_Comma, 110},
    KeyPair{Qt::Key_Slash, 111, 0xffaf},
};

constexpr uint32_t kVkFirstNumpad = 96;
constexpr uint32_t kVkLastNumpad = 105;
constexpr uint32_t kVkF24 = kVkF1 + 23;
constexpr uint32_t kKeysymF1 = 0xffbe;
constexpr uint32_t kKeysymKeypad0 = 0xffb0;

// The row of a virtual-key code that names its key (the first with a keysym).
const KeyPair* FindVirtualKey(const auto& table, uint32_t virtualKey) {
    for (const KeyPair& pair : table)
        if (pair.virtualKey == virtualKey && pair.keysym != 0) return &pair;
    return nullptr;
}

}  // namespace

uint32_t VirtualKeyFromQt(int qtKey, bool keypad) {
    if (keypad) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
            return 96 + static_cast<uint32_t>(qtKey - Qt::Key_0);
        for (const KeyPair& pair : kKeypadOperators)
            if (pair.qtKey == qtKey) return pair.virtualKey;
    }
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<uint32_t>(qtKey);
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<uint32_t>(qtKey);
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return kVkF1 + static_cast<uint32_t>(qtKey - Qt::Key_F1);
    for (const KeyPair& pair : kKeys)
        if (pair.qtKey == qtKey) return pair.virtualKey;
    return 0;
}

uint32_t KeysymFromVirtualKey(uint32_t virtualKey) {
    if ((virtualKey >= '0' && virtualKey <= '9')) return virtualKey;
    // The unshifted letter: the key is the same whatever the shift.
    if (virtualKey >= 'A' && virtualKey <= 'Z') return virtualKey - 'A' + 'a';
    if (virtualKey >= kVkF1 && virtualKey <= kVkF24) return kKeysymF1 + (virtualKey - kVkF1);
    if (virtualKey >= kVkFirstNumpad && virtualKey <= kVkLastNumpad)
        return kKeysymKeypad0 + (virtualKey - kVkFirstNumpad);
    if (const KeyPair* pair = FindVirtualKey(kKeypadOperators, virtualKey)) return pair->keysym;
    if (const KeyPair* pair = FindVirtualKey(kKeys, virtualKey)) return pair->keysym;
    return 0;
}

std::string VirtualKeyName(uint32_t virtualKey) {
    int qtKey = 0;
    Qt::KeyboardModifiers modifiers;
    if ((virtualKey >= '0' && virtualKey <= '9') || (virtualKey >= 'A' && virtualKey <= 'Z')) {
        qtKey = static_cast<int>(virtualKey);
    } else if (virtualKey >= kVkF1 && virtualKey <= kVkF24) {
        qtKey = Qt::Key_F1 + static_cast<int>(virtualKey - kVkF1);
    } else if (virtualKey >= kVkFirstNumpad && virtualKey <= kVkLastNumpad) {
        qtKey = Qt::Key_0 + static_cast<int>(virtualKey - kVkFirstNumpad);
        modifiers = Qt::KeypadModifier;
    } else if (const KeyPair* keypad = FindVirtualKey(kKeypadOperators, virtualKey)) {
        qtKey = keypad->qtKey;
        modifiers = Qt::KeypadModifier;
    } else if (const KeyPair* pair = FindVirtualKey(kKeys, virtualKey)) {
        qtKey = pair->qtKey;
    } else {
        return {};
    }
    return QKeySequence(QKeyCombination(modifiers, static_cast<Qt::Key>(qtKey)))
        .toString(QKeySequence::NativeText)
        .toStdString();
}

std::optional<KeyMessage> KeyMessageFromEvent(const QKeyEvent& event, bool repeat) {
    const uint32_t virtualKey =
        VirtualKeyFromQt(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
    if (virtualKey == 0) return std::nullopt;
    const bool released = event.type() == QEvent::KeyRelease;
    const bool alt = event.modifiers().testFlag(Qt::AltModifier);
    const bool system = alt || virtualKey == kVkF10;
    KeyMessage message;
    if (released) {
        message.message = system ? kSysKeyUpMessage : kKeyUpMessage;
    } else {
        message.message = system ? kSysKeyDownMessage : kKeyDownMessage;
    }
    message.wParam = virtualKey;
    message.lParam = 1;
    if (alt) message.lParam |= kKeyAltDownBit;
    if (released || repeat) message.lParam |= kKeyWasDownBit;
    if (released) message.lParam |= kKeyReleasedBit;
    return message;
}

}  // namespace ui
