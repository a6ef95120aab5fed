#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "control/ControlCommandTable.h"

// The system-wide hot keys as the settings file keeps them: section "keys", "keycount", and
// for entry N "keyN" (the virtual-key code), "keyNmod" (modifier flags) and "commandN".
namespace control {

// Modifier flags of "keyNmod".
inline constexpr int32_t kHotKeyAlt = 1;
inline constexpr int32_t kHotKeyCtrl = 2;
inline constexpr int32_t kHotKeyShift = 4;

// The key an entry has before one is chosen: Enter.
inline constexpr int32_t kDefaultHotKey = 13;
// Entries beyond this many are not read: a damaged count must not hang the program.
inline constexpr int32_t kMaxHotKeys = 256;

struct HotKey {
    int32_t key = kDefaultHotKey;  // virtual-key code; anything may stand in the file
    int32_t modifiers = 0;
    ControlCommand command = kNoAction;
};

int32_t HotKeyCount(const std::string& settingsFile);
HotKey ReadHotKey(const std::string& settingsFile, int32_t index);
std::vector<HotKey> ReadHotKeys(const std::string& settingsFile);

// Writes "keyN" and "keyNmod"; false when the file could not be written.
[[nodiscard]] bool WriteHotKeyKey(const std::string& settingsFile, int32_t index, int32_t key,
                                  int32_t modifiers);
[[nodiscard]] bool WriteHotKeyCommand(const std::string& settingsFile, int32_t index,
                                      ControlCommand command);
[[nodiscard]] bool WriteHotKeyCount(const std::string& settingsFile, int32_t count);
// Removes entry `index` of `count`: each later entry moves one place up and the count goes
// down by one. The last entry's keys stay in the file beyond the count.
[[nodiscard]] bool RemoveHotKey(const std::string& settingsFile, int32_t index, int32_t count);

// "Ctrl+", "Alt+", "Shift+" as the flags say (always in this order), then `keyName`; at most
// 259 characters.
std::string HotKeyText(int32_t modifiers, std::string_view keyName);

// The name of a command as lists show it; "" for an index that names none.
std::string_view ControlCommandName(ControlCommand command);

}  // namespace control
