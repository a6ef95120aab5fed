#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "ToolCommands.h"

namespace {

struct Subcommand {
    std::string_view name;
    int (*run)(tool::Args);
    std::string_view summary;
};

constexpr Subcommand kSubcommands[] = {
    {"info", tool::InfoCommand, "show a WAV file's format and length"},
    {"convert", tool::ConvertCommand, "convert a WAV file's rate, channels or sample size"},
    {"speed", tool::SpeedCommand, "play a WAV file slower, faster or backwards into another"},
    {"devices", tool::DevicesCommand, "list sound devices and their input lines"},
    {"record", tool::RecordCommand, "record with voice activation into a WAV file"},
    {"play", tool::PlayCommand, "play a WAV file at slow, normal or fast speed"},
    {"settings", tool::SettingsCommand, "read or write a value of a profile file"},
    {"users", tool::UsersCommand, "list the installation's users and the current one"},
    {"list", tool::ListCommand, "list the current user's dictations"},
    {"load", tool::LoadCommand, "load WAV files as new dictations of the current user"},
};

int Usage() {
    std::fprintf(stderr, "usage: orvane-tool COMMAND [ARGS...]\n\ncommands:\n");
    for (const Subcommand& sub : kSubcommands)
        std::fprintf(stderr, "  %-10s %s\n", sub.name.data(), sub.summary.data());
    return tool::kUsage;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::vector<std::string> args(argv + 2, argv + argc);
    for (const Subcommand& sub : kSubcommands)
        if (argv[1] == sub.name) return sub.run(args);
    std::fprintf(stderr, "orvane-tool: unknown command '%s'\n", argv[1]);
    return Usage();
}
