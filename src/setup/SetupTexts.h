#pragma once

#include <string_view>

// The texts of the installer and the uninstaller that more than one place shows.
namespace setup {

inline constexpr std::string_view kInstallErrorTitle = "Install Error";
inline constexpr std::string_view kInstallErrorText =
    "Installation file corrupt.\n\nA checksum error was detected in your install file, please "
    "redownload file and install again.";
// The caption of the installer's and the uninstaller's window.
inline constexpr std::string_view kSetupCaption = "Installing Orvane v 3.00";

}  // namespace setup
