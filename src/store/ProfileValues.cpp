#include "store/ProfileValues.h"

#include <array>
#include <cstdio>
#include <limits>

#include "platform/ProfileFile.h"

namespace store {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

int32_t ParseInt(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t magnitude = 0;
    constexpr int64_t kLimit = int64_t{std::numeric_limits<int32_t>::max()} + 1;
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > kLimit) magnitude = kLimit;  // saturate, as the C conversion does
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

bool ParseBool(std::string_view text) {
    return platform::EqualsIgnoringCase(text, "true");
}

int8_t ParseLevel(std::string_view text) {
    bool negative = false;
    int magnitude = 0;
    for (const char c : text) {
        if (c == '-') {
            if (negative) magnitude = 127;
            negative = true;
        } else if (IsDigit(c) && magnitude <= 127) {
            magnitude = magnitude * 10 + (c - '0');
        }
    }
    if (magnitude > 127) magnitude = 127;
    return static_cast<int8_t>(negative ? -magnitude : magnitude);
}

std::string FormatLevel(int level) {
    if (level <= -127) return "--dB";
    if (level > 127) level = 127;
    return std::to_string(level) + "dB";
}

uint32_t ParseTimeOfDay(std::string_view text) {
    std::array<uint32_t, 3> fields{};
    size_t field = 0;
    for (const char c : text) {
        if (c == ':') {
            if (field < 2) ++field;
        } else if (IsDigit(c)) {
            fields[field] = fields[field] * 10 + static_cast<uint32_t>(c - '0');
        }
    }
    return fields[0] * 3600 + fields[1] * 60 + fields[2];
}

std::string FormatTimeOfDay(uint32_t seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2u:%.2u:%.2u", seconds / 3600, seconds / 60 % 60,
                  seconds % 60);
    return text;
}

std::optional<Stamp> ParseStamp(std::string_view text) {
    enum { kDay, kMonth, kYear, kHour, kMinute, kSecond, kFields };
    std::array<int64_t, kFields> value{};
    std::array<bool, kFields> given{};
    size_t field = kDay;
    bool seen = false;
    for (const char c : text) {
        if (IsDigit(c)) {
            seen = true;
            if (field < kFields && value[field] < 100000000) {
                value[field] = value[field] * 10 + (c - '0');
                given[field] = true;
            }
        } else if (c == '/' || c == '\\' || c == '.' || c == ':') {
            seen = true;
            ++field;
        } else if (c == '-') {
            seen = true;
            field = kHour;
        }
    }
    if (!seen) return 0;
    // Fields not given: day 1, everything else 0 (the month is 1-based in the text).
    platform::WallClockFields fields;
    fields.day = given[kDay] ? static_cast<int>(value[kDay]) : 1;
    fields.month = static_cast<int>(value[kMonth]);
    int64_t year = value[kYear];
    if (year < 70)
        year += 2000;
    else if (year < 1900)
        year += 1900;
    if (year > 100000) return std::nullopt;
    fields.year = static_cast<int>(year);
    fields.hour = static_cast<int>(value[kHour]);
    fields.minute = static_cast<int>(value[kMinute]);
    fields.second = static_cast<int>(value[kSecond]);
    return platform::StampFromFields(fields);
}

std::string FormatStamp(Stamp stamp) {
    if (stamp == 0) return {};
    const platform::WallClockFields f = platform::FieldsFromStamp(stamp);
    char text[48];
    std::snprintf(text, sizeof text, "%.2d/%.2d/%.2d-%.2d:%.2d:%.2d", f.day, f.month, f.year % 100,
                  f.hour, f.minute, f.second);
    return text;
}

std::string ReadText(const std::string& file, std::string_view section, std::string_view key,
                     std::string_view defaultText) {
    std::string text =
        platform::profile::Read(file, section, key).value_or(std::string(defaultText));
    if (text.size() > kMaxValueLength) text.resize(kMaxValueLength);
    return text;
}

bool WriteText(const std::string& file, std::string_view section, std::string_view key,
               std::string_view text) {
    return platform::profile::Write(file, section, key, text);
}

bool DeleteKey(const std::string& file, std::string_view section, std::string_view key) {
    return platform::profile::Remove(file, section, key);
}

void FlushProfile(const std::string& file) {
    platform::profile::Flush(file);
}

int32_t ReadInt(const std::string& file, std::string_view section, std::string_view key,
                int32_t defaultValue) {
    const auto text = platform::profile::Read(file, section, key);
    return text ? ParseInt(*text) : defaultValue;
}

bool WriteInt(const std::string& file, std::string_view section, std::string_view key,
              int32_t value) {
    return WriteText(file, section, key, std::to_string(value));
}

bool ReadBool(const std::string& file, std::string_view section, std::string_view key,
              bool defaultValue) {
    const auto text = platform::profile::Read(file, section, key);
    return text ? ParseBool(*text) : defaultValue;
}

bool WriteBool(const std::string& file, std::string_view section, std::string_view key,
               bool value) {
    return WriteText(file, section, key, value ? "true" : "false");
}

int8_t ReadLevel(const std::string& file, std::string_view section, std::string_view key,
                 int defaultLevel) {
    const auto text = platform::profile::Read(file, section, key);
    return ParseLevel(text ? *text : FormatLevel(defaultLevel));
}

bool WriteLevel(const std::string& file, std::string_view section, std::string_view key,
                int level) {
    return WriteText(file, section, key, FormatLevel(level));
}

uint32_t ReadTimeOfDay(const std::string& file, std::string_view section, std::string_view key,
                       uint32_t defaultSeconds) {
    const auto text = platform::profile::Read(file, section, key);
    return text ? ParseTimeOfDay(*text) : defaultSeconds;
}

bool WriteTimeOfDay(const std::string& file, std::string_view section, std::string_view key,
                    uint32_t seconds) {
    return WriteText(file, section, key, FormatTimeOfDay(seconds));
}

Stamp ReadStamp(const std::string& file, std::string_view section, std::string_view key,
                Stamp defaultStamp) {
    const auto text = platform::profile::Read(file, section, key);
    if (!text) return defaultStamp;
    return ParseStamp(*text).value_or(defaultStamp);
}

bool WriteStamp(const std::string& file, std::string_view section, std::string_view key,
                Stamp stamp) {
    return WriteText(file, section, key, FormatStamp(stamp));
}

std::string EntryKey(std::string_view prefix, int32_t index, std::string_view suffix) {
    std::string key(prefix);
    key += std::to_string(index);
    key += suffix;
    return key;
}

int32_t ReadCount(const std::string& file, std::string_view section, std::string_view list) {
    return ReadInt(file, section, std::string(list) + "count", 0);
}

bool WriteCount(const std::string& file, std::string_view section, std::string_view list,
                int32_t count) {
    return WriteInt(file, section, std::string(list) + "count", count);
}

bool MoveEntry(const std::string& file, std::string_view section, std::string_view prefix,
               int32_t to, int32_t from, std::string_view suffix) {
    const std::string fromKey = EntryKey(prefix, from, suffix);
    const std::string toKey = EntryKey(prefix, to, suffix);
    // One replace for both steps, so a crash never loses the entry between them.
    return platform::profile::Edit(file, [&](platform::ProfileDocument& doc) {
        const std::string value = doc.Get(section, fromKey).value_or("");
        doc.Remove(section, fromKey);
        doc.Set(section, toKey, value);
        return true;
    });
}

}  // namespace store
