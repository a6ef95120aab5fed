#include "app/StartupRole.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/UniqueFd.h"

namespace app {

uint32_t ReadSetupMarker(const std::string& programFile) {
    platform::UniqueFd fd(::open(programFile.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return 0;
    const off_t size = ::lseek(fd.Get(), 0, SEEK_END);
    if (size < 4) return 0;
    unsigned char bytes[4];
    if (::pread(fd.Get(), bytes, sizeof bytes, size - 4) != 4) return 0;
    return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 |
           uint32_t{bytes[3]} << 24;
}

StartupRole ChooseStartupRole(std::string_view programName, uint32_t marker) {
    std::string stem = std::filesystem::path(programName).stem().string();
    std::transform(stem.begin(), stem.end(), stem.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (stem.find("SETUP") != std::string::npos && marker != kInstallerMarker)
        return StartupRole::kInstallError;
    if (marker == kUninstallerMarker) return StartupRole::kUninstaller;
    if (marker == kInstallerMarker) return StartupRole::kInstaller;
    return StartupRole::kDictationProgram;
}

StartupRole ChooseStartupRole(const std::string& programFile) {
    return ChooseStartupRole(programFile, ReadSetupMarker(programFile));
}

}  // namespace app
