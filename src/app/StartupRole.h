#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "setup/PayloadLayout.h"
#include "setup/SetupTexts.h"

namespace app {

// The program file plays three roles, told apart by its last four bytes (little-endian).
inline constexpr uint32_t kInstallerMarker = setup::kInstallerMarker;
inline constexpr uint32_t kUninstallerMarker = setup::kUninstallerMarker;

enum class StartupRole { kDictationProgram, kInstaller, kUninstaller, kInstallError };

inline constexpr std::string_view kInstallErrorTitle = setup::kInstallErrorTitle;
inline constexpr std::string_view kInstallErrorText = setup::kInstallErrorText;

// The marker at the end of the file; 0 when the file cannot be read or is shorter than four
// bytes.
uint32_t ReadSetupMarker(const std::string& programFile);

// A file whose name (without extension, upper-cased) contains "SETUP" must carry the
// installer marker; otherwise its payload is damaged or missing.
StartupRole ChooseStartupRole(std::string_view programName, uint32_t marker);
StartupRole ChooseStartupRole(const std::string& programFile);

}  // namespace app
