#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/WallClock.h"
#include "store/SettingsKeys.h"

// The value conventions of profile files: how integers, switches, dB levels, times of day,
// date stamps and counted lists are written as text, and what a missing or malformed value
// reads as. Every reader takes a default of its own kind; no read fails.
namespace store {

using platform::Stamp;

// Values longer than this are cut when read.
inline constexpr size_t kMaxValueLength = 259;

// --- Text forms (pure) ---
// Optional leading blanks and sign, then digits; the first other character ends the number;
// no digits gives 0.
int32_t ParseInt(std::string_view text);
bool ParseBool(std::string_view text);  // true exactly for "true", ignoring case
// "-15dB" → −15, "--dB" → −127; other characters are ignored; limited to −127 … 127.
int8_t ParseLevel(std::string_view text);
std::string FormatLevel(int level);  // "%ddB", or "--dB" for −127 and below
// "h:m:s" with any number of hours → seconds.
uint32_t ParseTimeOfDay(std::string_view text);
std::string FormatTimeOfDay(uint32_t seconds);
// "dd/mm/yy-hh:mm:ss" → stamp; 0 when the text holds nothing at all; nothing when the fields
// cannot be converted (the reader then keeps its default).
std::optional<Stamp> ParseStamp(std::string_view text);
std::string FormatStamp(Stamp stamp);  // empty for 0

// --- Reading and writing profile files ---
// Writes return false when the file could not be replaced (read-only folder, full disk).
std::string ReadText(const std::string& file, std::string_view section, std::string_view key,
                     std::string_view defaultText = {});
[[nodiscard]] bool WriteText(const std::string& file, std::string_view section,
                             std::string_view key, std::string_view text);
[[nodiscard]] bool DeleteKey(const std::string& file, std::string_view section,
                             std::string_view key);
void FlushProfile(const std::string& file);

int32_t ReadInt(const std::string& file, std::string_view section, std::string_view key,
                int32_t defaultValue);
[[nodiscard]] bool WriteInt(const std::string& file, std::string_view section, std::string_view key,
                            int32_t value);

bool ReadBool(const std::string& file, std::string_view section, std::string_view key,
              bool defaultValue);
[[nodiscard]] bool WriteBool(const std::string& file, std::string_view section,
                             std::string_view key, bool value);

int8_t ReadLevel(const std::string& file, std::string_view section, std::string_view key,
                 int defaultLevel);
[[nodiscard]] bool WriteLevel(const std::string& file, std::string_view section,
                              std::string_view key, int level);

uint32_t ReadTimeOfDay(const std::string& file, std::string_view section, std::string_view key,
                       uint32_t defaultSeconds);
[[nodiscard]] bool WriteTimeOfDay(const std::string& file, std::string_view section,
                                  std::string_view key, uint32_t seconds);

Stamp ReadStamp(const std::string& file, std::string_view section, std::string_view key,
                Stamp defaultStamp);
[[nodiscard]] bool WriteStamp(const std::string& file, std::string_view section,
                              std::string_view key, Stamp stamp);

// Counted lists: a count key "<list>count" and entry keys "<prefix><index><suffix>".
int32_t ReadCount(const std::string& file, std::string_view section, std::string_view list);
[[nodiscard]] bool WriteCount(const std::string& file, std::string_view section,
                              std::string_view list, int32_t count);
std::string EntryKey(std::string_view prefix, int32_t index, std::string_view suffix = {});
// Moves the value of entry `from` to entry `to` (the old key is deleted).
[[nodiscard]] bool MoveEntry(const std::string& file, std::string_view section,
                             std::string_view prefix, int32_t to, int32_t from,
                             std::string_view suffix = {});

// The same readers and writers for the keys of SettingsKeys.h, with their own defaults.
inline int32_t ReadInt(const std::string& file, const IntKey& k) {
    return ReadInt(file, k.section, k.key, k.fallback);
}
[[nodiscard]] inline bool WriteInt(const std::string& file, const IntKey& k, int32_t value) {
    return WriteInt(file, k.section, k.key, value);
}
inline bool ReadBool(const std::string& file, const BoolKey& k) {
    return ReadBool(file, k.section, k.key, k.fallback);
}
[[nodiscard]] inline bool WriteBool(const std::string& file, const BoolKey& k, bool value) {
    return WriteBool(file, k.section, k.key, value);
}
inline int8_t ReadLevel(const std::string& file, const LevelKey& k) {
    return ReadLevel(file, k.section, k.key, k.fallback);
}
[[nodiscard]] inline bool WriteLevel(const std::string& file, const LevelKey& k, int level) {
    return WriteLevel(file, k.section, k.key, level);
}
inline std::string ReadText(const std::string& file, const TextKey& k) {
    return ReadText(file, k.section, k.key);
}
[[nodiscard]] inline bool WriteText(const std::string& file, const TextKey& k,
                                    std::string_view text) {
    return WriteText(file, k.section, k.key, text);
}
inline int32_t ReadCount(const std::string& file, const ListKey& k) {
    return ReadCount(file, k.section, k.list);
}
[[nodiscard]] inline bool WriteCount(const std::string& file, const ListKey& k, int32_t count) {
    return WriteCount(file, k.section, k.list, count);
}

}  // namespace store
