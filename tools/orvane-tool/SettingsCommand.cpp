#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "ToolCommands.h"
#include "ToolSupport.h"
#include "store/ProfileValues.h"

namespace tool {

namespace {

enum class ValueKind { kRaw, kInt, kBool, kLevel, kTime, kStamp };

std::optional<ValueKind> KindFromName(std::string_view name) {
    if (name == "int") return ValueKind::kInt;
    if (name == "bool") return ValueKind::kBool;
    if (name == "level") return ValueKind::kLevel;
    if (name == "time") return ValueKind::kTime;
    if (name == "stamp") return ValueKind::kStamp;
    return std::nullopt;
}

void Usage() {
    std::fprintf(stderr,
                 "usage: orvane-tool settings get FILE SECTION KEY [--as KIND]\n"
                 "       orvane-tool settings set FILE SECTION KEY VALUE [--as KIND]\n"
                 "KIND: int, bool (true|false), level (dB, -127 = off), time (seconds),\n"
                 "      stamp (seconds of the local wall clock); without --as: the text\n");
}

int Get(const std::string& file, const std::string& section, const std::string& key,
        ValueKind kind) {
    switch (kind) {
        case ValueKind::kRaw:
            std::printf("%s\n", store::ReadText(file, section, key).c_str());
            break;
        case ValueKind::kInt:
            std::printf("%d\n", store::ReadInt(file, section, key, 0));
            break;
        case ValueKind::kBool:
            std::printf("%s\n", store::ReadBool(file, section, key, false) ? "true" : "false");
            break;
        case ValueKind::kLevel:
            std::printf("%d\n", store::ReadLevel(file, section, key, 0));
            break;
        case ValueKind::kTime:
            std::printf("%u\n", store::ReadTimeOfDay(file, section, key, 0));
            break;
        case ValueKind::kStamp:
            std::printf("%d\n", store::ReadStamp(file, section, key, 0));
            break;
    }
    return kOk;
}

// Writes VALUE the way the program writes a value of that kind; false for a malformed VALUE.
std::optional<bool> Set(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value, ValueKind kind) {
    switch (kind) {
        case ValueKind::kRaw:
            return store::WriteText(file, section, key, value);
        case ValueKind::kInt:
            if (auto n = ParseNumber<int32_t>(value))
                return store::WriteInt(file, section, key, *n);
            break;
        case ValueKind::kBool:
            if (value == "true" || value == "false")
                return store::WriteBool(file, section, key, value == "true");
            break;
        case ValueKind::kLevel:
            if (auto n = ParseNumber<int>(value); n && *n >= -127 && *n <= 127)
                return store::WriteLevel(file, section, key, *n);
            break;
        case ValueKind::kTime:
            if (auto n = ParseNumber<uint32_t>(value))
                return store::WriteTimeOfDay(file, section, key, *n);
            break;
        case ValueKind::kStamp:
            if (auto n = ParseNumber<int32_t>(value))
                return store::WriteStamp(file, section, key, *n);
            break;
    }
    return std::nullopt;
}

}  // namespace

int SettingsCommand(Args args) {
    ValueKind kind = ValueKind::kRaw;
    std::vector<std::string> words;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--as" && i + 1 < args.size()) {
            const auto parsed = KindFromName(args[++i]);
            if (!parsed) {
                std::fprintf(stderr, "orvane-tool: unknown kind '%s'\n", args[i].c_str());
                return kUsage;
            }
            kind = *parsed;
        } else {
            words.push_back(args[i]);
        }
    }
    if (words.size() == 4 && words[0] == "get") return Get(words[1], words[2], words[3], kind);
    if (words.size() == 5 && words[0] == "set") {
        const auto written = Set(words[1], words[2], words[3], words[4], kind);
        if (!written) {
            std::fprintf(stderr, "orvane-tool: '%s' is not a valid value of that kind\n",
                         words[4].c_str());
            return kUsage;
        }
        if (!*written) {
            std::fprintf(stderr, "orvane-tool: cannot write %s\n", words[1].c_str());
            return kFailed;
        }
        return kOk;
    }
    Usage();
    return kUsage;
}

}  // namespace tool
