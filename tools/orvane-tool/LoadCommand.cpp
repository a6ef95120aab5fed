#include <cstdio>

#include "ToolCommands.h"
#include "import/LoadAudioFile.h"
#include "store/Installation.h"

namespace tool {

// Loads WAV files as new dictations of the current user, in order, stopping at the first
// file that cannot be loaded.
int LoadCommand(Args args) {
    if (args.empty()) {
        std::fprintf(stderr, "usage: orvane-tool load FILE...\n");
        return kUsage;
    }
    const store::Installation installation =
        store::OpenInstallation(platform::Registry::ForThisAccount());
    for (const std::string& file : args) {
        const int32_t number = import::LoadAudioFile(installation.user, file);
        if (number == 0) {
            std::fprintf(stderr, "orvane-tool: cannot load %s\n", file.c_str());
            return kFailed;
        }
        std::printf("%.8d\t%s\n", number, file.c_str());
    }
    return kOk;
}

}  // namespace tool
