#include <CLI/App.hpp>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ToolCommands.h"
#include "import/LoadAudioFile.h"
#include "store/Installation.h"

namespace tool {

namespace {

// Loads WAV or MP3 files (by their extension) as new dictations of the current user, in order,
// stopping at the first file that cannot be loaded.
int Load(const std::vector<std::string>& files) {
    const store::Installation installation =
        store::OpenInstallation(platform::Registry::ForThisAccount());
    for (const std::string& file : files) {
        const import::LoadOutcome loaded = import::LoadAudioFile(installation.user, file);
        if (loaded.number == 0) {
            std::fprintf(stderr, "orvane-tool: cannot load %s: %s\n", file.c_str(),
                         import::LoadFailureText(loaded).c_str());
            return kFailed;
        }
        std::printf("%.8d\t%s\n", loaded.number, file.c_str());
    }
    return kOk;
}

}  // namespace

CommandRun AddLoadCommand(CLI::App& command) {
    auto files = std::make_shared<std::vector<std::string>>();
    command
        .add_option("FILE", *files, "WAV or MP3 files (named .mp3), each loaded as a new dictation")
        ->required();
    return [files] { return Load(*files); };
}

}  // namespace tool
