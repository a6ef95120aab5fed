#include "control/HotKeyList.h"

#include <algorithm>
#include <optional>

#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"

namespace control {
namespace {

namespace keys = store::settings_ini;

constexpr size_t kMaxTextLength = 259;

std::string KeyOf(int32_t index) {
    return store::EntryKey(keys::kHotKeyPrefix, index);
}
std::string ModifiersOf(int32_t index) {
    return store::EntryKey(keys::kHotKeyPrefix, index, keys::kHotKeyModifierSuffix);
}
std::string CommandOf(int32_t index) {
    return store::EntryKey(keys::kHotKeyCommandPrefix, index);
}

}  // namespace

int32_t HotKeyCount(const std::string& settingsFile) {
    return std::clamp(store::ReadCount(settingsFile, keys::kHotKeys), 0, kMaxHotKeys);
}

HotKey ReadHotKey(const std::string& settingsFile, int32_t index) {
    const std::string_view section = keys::kHotKeys.section;
    HotKey hotKey;
    hotKey.key = store::ReadInt(settingsFile, section, KeyOf(index), kDefaultHotKey);
    hotKey.modifiers = store::ReadInt(settingsFile, section, ModifiersOf(index), 0);
    hotKey.command = store::ReadInt(settingsFile, section, CommandOf(index), kNoAction);
    return hotKey;
}

std::vector<HotKey> ReadHotKeys(const std::string& settingsFile) {
    std::vector<HotKey> hotKeys;
    const int32_t count = HotKeyCount(settingsFile);
    for (int32_t i = 0; i < count; ++i) hotKeys.push_back(ReadHotKey(settingsFile, i));
    return hotKeys;
}

bool WriteHotKeyKey(const std::string& settingsFile, int32_t index, int32_t key,
                    int32_t modifiers) {
    const std::string_view section = keys::kHotKeys.section;
    return store::WriteInt(settingsFile, section, KeyOf(index), key) &&
           store::WriteInt(settingsFile, section, ModifiersOf(index), modifiers);
}

bool WriteHotKeyCommand(const std::string& settingsFile, int32_t index, ControlCommand command) {
    return store::WriteInt(settingsFile, keys::kHotKeys.section, CommandOf(index), command);
}

bool WriteHotKeyCount(const std::string& settingsFile, int32_t count) {
    return store::WriteCount(settingsFile, keys::kHotKeys, count);
}

bool RemoveHotKey(const std::string& settingsFile, int32_t index, int32_t count) {
    if (index < 0 || index >= count) return true;
    const std::string_view section = keys::kHotKeys.section;
    for (int32_t j = index; j + 1 < count; ++j) {
        if (!store::MoveEntry(settingsFile, section, keys::kHotKeyPrefix, j, j + 1,
                              keys::kHotKeyModifierSuffix) ||
            !store::MoveEntry(settingsFile, section, keys::kHotKeyPrefix, j, j + 1) ||
            !store::MoveEntry(settingsFile, section, keys::kHotKeyCommandPrefix, j, j + 1))
            return false;
    }
    return WriteHotKeyCount(settingsFile, count - 1);
}

std::string HotKeyText(int32_t modifiers, std::string_view keyName) {
    std::string text;
    if ((modifiers & kHotKeyCtrl) != 0) text += "Ctrl+";
    if ((modifiers & kHotKeyAlt) != 0) text += "Alt+";
    if ((modifiers & kHotKeyShift) != 0) text += "Shift+";
    text += keyName;
    if (text.size() > kMaxTextLength) text.resize(kMaxTextLength);
    return text;
}

std::string_view ControlCommandName(ControlCommand command) {
    const std::optional<ControlCommandEntry> entry = FindControlCommand(command);
    return entry ? entry->name : std::string_view{};
}

}  // namespace control
