#include <CLI/App.hpp>
#include <CLI/Validators.hpp>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ToolCommands.h"
#include "ToolSupport.h"
#include "platform/ProfileFile.h"
#include "store/ProfileValues.h"

namespace tool {

namespace {

enum class ValueKind { kRaw, kInt, kBool, kLevel, kTime, kStamp };

const std::map<std::string, ValueKind> kKinds = {{"int", ValueKind::kInt},
                                                 {"bool", ValueKind::kBool},
                                                 {"level", ValueKind::kLevel},
                                                 {"time", ValueKind::kTime},
                                                 {"stamp", ValueKind::kStamp}};

struct SettingsArgs {
    std::string file, section, key, value;
    std::string kindName;  // a key of kKinds, or empty for the text as it stands

    ValueKind Kind() const { return kindName.empty() ? ValueKind::kRaw : kKinds.at(kindName); }
};

int Get(const SettingsArgs& args) {
    const std::string& file = args.file;
    const std::string& section = args.section;
    const std::string& key = args.key;
    switch (args.Kind()) {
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
std::optional<bool> WriteValue(const std::string& file, const std::string& section,
                               const std::string& key, const std::string& value, ValueKind kind) {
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

int Set(const SettingsArgs& args) {
    const auto written = WriteValue(args.file, args.section, args.key, args.value, args.Kind());
    if (!written) {
        std::fprintf(stderr, "orvane-tool: '%s' is not a valid value of that kind\n",
                     args.value.c_str());
        return kUsage;
    }
    if (!*written) {
        // A file that could not be kept whole (too large, unreadable) is left as it was.
        std::fprintf(stderr, "orvane-tool: cannot write %s: %s\n", args.file.c_str(),
                     std::strerror(platform::profile::LastWriteError()));
        return kFailed;
    }
    return kOk;
}

// FILE SECTION KEY, and --as, of both get and set.
void AddPlace(CLI::App& command, SettingsArgs& args) {
    command.add_option("FILE", args.file, "the profile file")->required();
    command.add_option("SECTION", args.section, "the section, without brackets")->required();
    command.add_option("KEY", args.key)->required();
}

void AddKind(CLI::App& command, SettingsArgs& args) {
    command
        .add_option("--as", args.kindName,
                    "the value's kind: int, bool (true|false), level (dB, -127 = off), time "
                    "(seconds), stamp (seconds of the local wall clock); without it, the text")
        ->check(CLI::IsMember(kKinds));
}

}  // namespace

CommandRun AddSettingsCommand(CLI::App& command) {
    command.require_subcommand(1);
    auto getArgs = std::make_shared<SettingsArgs>();
    CLI::App* get = command.add_subcommand("get", "print a value of a profile file");
    AddPlace(*get, *getArgs);
    AddKind(*get, *getArgs);

    auto setArgs = std::make_shared<SettingsArgs>();
    CLI::App* set = command.add_subcommand("set", "write a value the way the program does");
    AddPlace(*set, *setArgs);
    set->add_option("VALUE", setArgs->value)->required();
    AddKind(*set, *setArgs);
    return [get, getArgs, setArgs] { return get->parsed() ? Get(*getArgs) : Set(*setArgs); };
}

}  // namespace tool
