#include <CLI/App.hpp>
#include <CLI/Config.hpp>
#include <CLI/Formatter.hpp>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "ToolCommands.h"

namespace {

// To add a subcommand: write NameCommand.cpp with an Add…Command (see ToolCommands.h),
// declare it there, list the file in CMakeLists.txt and add a line here.
struct Subcommand {
    const char* name;
    const char* summary;
    tool::CommandRun (*add)(CLI::App&);
};

constexpr Subcommand kSubcommands[] = {
    {"info", "show a WAV or MP3 file's format and length", tool::AddInfoCommand},
    {"convert", "convert a WAV or MP3 file's rate, channels, sample size or format",
     tool::AddConvertCommand},
    {"speed", "play a WAV or MP3 file slower, faster or backwards into a WAV file",
     tool::AddSpeedCommand},
    {"devices", "list sound devices and their input lines", tool::AddDevicesCommand},
    {"record", "record with voice activation into a WAV file", tool::AddRecordCommand},
    {"dock", "transfer a portable recorder's playback into a new dictation", tool::AddDockCommand},
    {"play", "play a WAV or MP3 file at slow, normal or fast speed", tool::AddPlayCommand},
    {"settings", "read or write a value of a profile file", tool::AddSettingsCommand},
    {"users", "list the installation's users and the current one", tool::AddUsersCommand},
    {"list", "list the current user's dictations", tool::AddListCommand},
    {"load", "load WAV or MP3 files as new dictations of the current user", tool::AddLoadCommand},
    {"send", "move a dictation to Sent and queue it for a recipient", tool::AddSendCommand},
    {"queue", "list the dictations waiting to be sent", tool::AddQueueCommand},
    {"dct", "build and read dictation containers", tool::AddDctCommand},
    {"formats", "list the audio formats dictations can be sent in", tool::AddFormatsCommand},
    {"recipients", "list the current user's Typist Recipients", tool::AddRecipientsCommand},
    {"recipient", "show a Typist Recipient's settings", tool::AddRecipientCommand},
    {"mail-test", "send a short test message to check the e-mail settings",
     tool::AddMailTestCommand},
    {"run-queue", "send the queued dictations now, without the window", tool::AddRunQueueCommand},
    {"status", "apply a typist's status file to the sent dictations", tool::AddStatusCommand},
    {"progress", "list the sent dictations with their status, as Work Progress does",
     tool::AddProgressCommand},
};

bool IsSubcommand(const std::string& word) {
    for (const Subcommand& sub : kSubcommands)
        if (word == sub.name) return true;
    return false;
}

// The deepest subcommand the words named, for an error message that points at its help.
const CLI::App* Innermost(const CLI::App& app) {
    const CLI::App* current = &app;
    for (;;) {
        const auto chosen = current->get_subcommands();
        if (chosen.empty()) return current;
        current = chosen.front();
    }
}

std::string CommandPath(const CLI::App* app) {
    std::string path;
    for (; app; app = app->get_parent()) path = app->get_name() + (path.empty() ? "" : " ") + path;
    return path;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("Orvane's command-line companion: audio files, sound devices and settings.",
                 "orvane-tool");
    app.require_subcommand(1);
    app.get_formatter()->column_width(24);
    std::vector<std::pair<const CLI::App*, tool::CommandRun>> runs;
    for (const Subcommand& sub : kSubcommands) {
        CLI::App* command = app.add_subcommand(sub.name, sub.summary);
        runs.emplace_back(command, sub.add(*command));
    }
    if (argc < 2) {
        std::fprintf(stderr, "%s", app.help().c_str());
        return tool::kUsage;
    }
    const std::string first = argv[1];
    if (!first.starts_with("-") && !IsSubcommand(first)) {
        std::fprintf(
            stderr,
            "orvane-tool: unknown command '%s'\nRun 'orvane-tool --help' for the commands.\n",
            first.c_str());
        return tool::kUsage;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& help) {
        return app.exit(help);  // the help of the subcommand asked, on standard output
    } catch (const CLI::ParseError& error) {
        const CLI::App* where = Innermost(app);
        const std::string path = CommandPath(where);
        std::fprintf(stderr, "%s: %s\n", path.c_str(), error.what());
        if (where == &app)
            std::fprintf(stderr, "%s", app.help().c_str());
        else
            std::fprintf(stderr, "Run '%s --help' for its arguments.\n", path.c_str());
        return tool::kUsage;
    }
    for (const auto& [command, run] : runs)
        if (command->parsed()) return run();
    return tool::kUsage;
}
