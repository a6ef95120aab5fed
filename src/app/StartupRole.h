#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace app {

// The program file plays three roles, told apart by its last four bytes (little-endian).
inline constexpr uint32_t kInstallerMarker = 0x0F0FF0F0;
inline constexpr uint32_t kUninstallerMarker = 0xF0F00F0F;

enum class StartupRole { kDictationProgram, kInstaller, kUninstaller, kInstallError };

inline constexpr std::string_view kInstallErrorTitle = "Install Error";
inline constexpr std::string_view kInstallErrorText =
    "Installation file corrupt.\n\nA checksum error was detected in your install file, please "
    "redownload file and install again.";

// The marker at the end of the file; 0 when the file cannot be read or is shorter than four
// bytes.
uint32_t ReadSetupMarker(const std::string& programFile);

// A file whose name (without extension, upper-cased) contains "SETUP" must carry the
// installer marker; otherwise its payload is damaged or missing.
StartupRole ChooseStartupRole(std::string_view programName, uint32_t marker);
StartupRole ChooseStartupRole(const std::string& programFile);

// The running program's own file (which carries the marker), or `argv0` when the system
// cannot say.
std::string RunningProgramFile(const char* argv0);

}  // namespace app
