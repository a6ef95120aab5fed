#pragma once

#include <cstdint>
#include <optional>

namespace app {

// The main window's keyboard map: what each key does, with or without Ctrl, and where the
// focus must not be for it. Keys are virtual-key codes (ui/VirtualKeys.h). Alt makes no
// difference, and a key that needs no Ctrl works with Ctrl too.
enum class KeyUse : uint8_t {
    kTap,     // runs a menu command at each key-down, repeats included
    kHold,    // a control command, pressed at key-down and released at key-up; repeats ignored
    kToList,  // the Up or Down arrow sent on to the list, key-down and key-up
};

// Where the keyboard focus is, as far as the map cares.
enum class KeyFocus : uint8_t { kElsewhere, kList, kRenameEditor, kNotes };

// Where a key is left to the focused control, which uses it itself.
enum class LeftTo : uint8_t { kNothing, kRenameEditor, kNotes, kListAndNotes };

struct KeyBinding {
    uint32_t key;
    bool ctrl;  // needs Ctrl held
    KeyUse use;
    // kTap: a menu command id; kHold: a control command index; kToList: the arrow's key code.
    int command;
    LeftTo leftTo;
};

// The binding of a key, or nothing when the key goes on to the focused control.
std::optional<KeyBinding> FindKeyBinding(uint32_t key, bool ctrl, KeyFocus focus);

}  // namespace app
