#include "ui/VirtualKeys.h"

#include <QKeyEvent>

#include <array>
#include <utility>

#include "ui/DialogMessages.h"

namespace ui {
namespace {

struct KeyPair {
    int qtKey;
    uint32_t virtualKey;
};

// Keys whose code does not follow from a range.
constexpr std::array kKeys{
    KeyPair{Qt::Key_Backspace, 8},     KeyPair{Qt::Key_Tab, 9},
    KeyPair{Qt::Key_Backtab, 9},       KeyPair{Qt::Key_Clear, 12},
    KeyPair{Qt::Key_Return, 13},       KeyPair{Qt::Key_Enter, 13},
    KeyPair{Qt::Key_Shift, 16},        KeyPair{Qt::Key_Control, 17},
    KeyPair{Qt::Key_Alt, 18},          KeyPair{Qt::Key_AltGr, 18},
    KeyPair{Qt::Key_Pause, 19},        KeyPair{Qt::Key_CapsLock, 20},
    KeyPair{Qt::Key_Escape, 27},       KeyPair{Qt::Key_Space, 32},
    KeyPair{Qt::Key_PageUp, 33},       KeyPair{Qt::Key_PageDown, 34},
    KeyPair{Qt::Key_End, 35},          KeyPair{Qt::Key_Home, 36},
    KeyPair{Qt::Key_Left, 37},         KeyPair{Qt::Key_Up, 38},
    KeyPair{Qt::Key_Right, 39},        KeyPair{Qt::Key_Down, 40},
    KeyPair{Qt::Key_Print, 44},        KeyPair{Qt::Key_Insert, 45},
    KeyPair{Qt::Key_Delete, 46},       KeyPair{Qt::Key_Meta, 91},
    KeyPair{Qt::Key_Menu, 93},         KeyPair{Qt::Key_NumLock, 144},
    KeyPair{Qt::Key_ScrollLock, 145},  KeyPair{Qt::Key_Semicolon, 186},
    KeyPair{Qt::Key_Colon, 186},       KeyPair{Qt::Key_Equal, 187},
    KeyPair{Qt::Key_Plus, 187},        KeyPair{Qt::Key_Comma, 188},
    KeyPair{Qt::Key_Less, 188},        KeyPair{Qt::Key_Minus, 189},
    KeyPair{Qt::Key_Underscore, 189},  KeyPair{Qt::Key_Period, 190},
    KeyPair{Qt::Key_Greater, 190},     KeyPair{Qt::Key_Slash, 191},
    KeyPair{Qt::Key_Question, 191},    KeyPair{Qt::Key_QuoteLeft, 192},
    KeyPair{Qt::Key_AsciiTilde, 192},  KeyPair{Qt::Key_BracketLeft, 219},
    KeyPair{Qt::Key_BraceLeft, 219},   KeyPair{Qt::Key_Backslash, 220},
    KeyPair{Qt::Key_Bar, 220},         KeyPair{Qt::Key_BracketRight, 221},
    KeyPair{Qt::Key_BraceRight, 221},  KeyPair{Qt::Key_Apostrophe, 222},
    KeyPair{Qt::Key_QuoteDbl, 222},    KeyPair{Qt::Key_Exclam, '1'},
    KeyPair{Qt::Key_At, '2'},          KeyPair{Qt::Key_NumberSign, '3'},
    KeyPair{Qt::Key_Dollar, '4'},      KeyPair{Qt::Key_Percent, '5'},
    KeyPair{Qt::Key_AsciiCircum, '6'}, KeyPair{Qt::Key_Ampersand, '7'},
    KeyPair{Qt::Key_Asterisk, '8'},    KeyPair{Qt::Key_ParenLeft, '9'},
    KeyPair{Qt::Key_ParenRight, '0'},
};

constexpr std::array kKeypadOperators{
    KeyPair{Qt::Key_Asterisk, 106}, KeyPair{Qt::Key_Plus, 107},  KeyPair{Qt::Key_Minus, 109},
    KeyPair{Qt::Key_Period, 110},   KeyPair{Qt::Key_Comma, 110}, KeyPair{Qt::Key_Slash, 111},
};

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
