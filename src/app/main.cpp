#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "app/StartupRole.h"
#include "store/Installation.h"

namespace {

// The running program file, which carries the role marker at its end.
std::string ProgramFile(const char* argv0) {
    char path[PATH_MAX];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) return std::string(path, static_cast<size_t>(n));
    return argv0 ? argv0 : "";
}

}  // namespace

int main(int /*argc*/, char** argv) {
    const std::string programFile = ProgramFile(argv[0]);
    switch (app::ChooseStartupRole(programFile)) {
        case app::StartupRole::kInstallError:
            std::fprintf(stderr, "%s: %s\n", app::kInstallErrorTitle.data(),
                         app::kInstallErrorText.data());
            return 0;
        case app::StartupRole::kInstaller:
        case app::StartupRole::kUninstaller:
            std::fprintf(stderr, "orvane: this build cannot install or uninstall yet.\n");
            return 0;
        case app::StartupRole::kDictationProgram:
            break;
    }
    const store::Installation installation =
        store::OpenInstallation(platform::Registry::ForThisAccount());
    std::printf("Orvane: data folder %s, current user %.8u (%s).\n",
                installation.dataFolder.c_str(), installation.user.number,
                installation.user.currentFolder.c_str());
    std::printf("The main window is not part of this build yet.\n");
    return 0;
}
