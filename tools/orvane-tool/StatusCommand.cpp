#include <CLI/App.hpp>
#include <cstdio>
#include <memory>
#include <string>

#include "ToolCommands.h"
#include "platform/WallClock.h"
#include "send/SentWork.h"
#include "send/StatusFile.h"
#include "store/Installation.h"

namespace tool {

namespace {

// Applies a typist's status file to the current user's sent dictations, as the Work Progress
// window and FTP delivery do (the file is left where it is).
int ApplyStatus(const std::string& file) {
    const store::Installation installation =
        store::OpenInstallation(platform::Registry::ForThisAccount());
    const int written = send::ApplyStatusFile(file, installation.user.sentFolder);
    std::printf("%d sent dictation%s updated\n", written, written == 1 ? "" : "s");
    return kOk;
}

// The current user's sent dictations as the Work Progress window lists them.
int ShowProgress() {
    const store::Installation installation =
        store::OpenInstallation(platform::Registry::ForThisAccount());
    for (const send::SentWorkLine& line :
         send::ListSentWork(installation.user.sentFolder, platform::LocalStampNow()))
        std::printf("%s\n", line.text.c_str());
    return kOk;
}

}  // namespace

CommandRun AddStatusCommand(CLI::App& command) {
    command.require_subcommand(1);
    CLI::App* apply = command.add_subcommand(
        "apply", "write the texts of a typist's status file into the sent dictations");
    auto file = std::make_shared<std::string>();
    apply->add_option("FILE", *file, "a status file (.sta)")->required();
    return [apply, file] { return apply->parsed() ? ApplyStatus(*file) : kUsage; };
}

CommandRun AddProgressCommand(CLI::App&) {
    return ShowProgress;
}

}  // namespace tool
