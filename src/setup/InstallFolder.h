#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Registry.h"

// The folder an installation lives in and what the machine settings say about it. Program
// and data share one folder: $XDG_DATA_HOME/orvane/ (the data folder the program uses when
// no other is set).
namespace setup {

// The machine key whose creation marks an installation, with its two values.
inline constexpr std::string_view kUninstallKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvane";
inline constexpr std::string_view kDisplayNameValue = "DisplayName";
inline constexpr std::string_view kUninstallStringValue = "UninstallString";
inline constexpr std::string_view kDisplayName = "Orvane Uninstall";

// File names inside the install folder.
inline constexpr std::string_view kProgramFileName = "orvane";
inline constexpr std::string_view kUninstallerFileName = "uninst";
inline constexpr std::string_view kIconFileName = "orvane.svg";
inline constexpr std::string_view kManualFileName = "orvane.html";

// $XDG_DATA_HOME/orvane/, ending in "/".
std::string InstallFolderPath();
// Creates the folder and those above it; true when it exists afterwards. Folders get the
// account's normal permissions (no one else may replace the program).
bool CreateInstallFolder(const std::string& folder);
// Records the folder as "ProgramFiles" and "DataFiles" of the machine.
bool RecordInstallFolder(const platform::Registry& registry, const std::string& folder);
// The folder a machine value names ("DataFiles" or "ProgramFiles"), ending in "/"; nothing
// when it is missing or empty.
std::optional<std::string> RecordedFolder(const platform::Registry& registry,
                                          std::string_view value);

// Creates the uninstall key with its display name and the uninstaller's path, unless an
// earlier installation created it already (its values are then kept). False when it had to
// be written and could not be.
bool RegisterUninstaller(const platform::Registry& registry, const std::string& uninstaller);

// Appends the four bytes of `marker` (little-endian) to an existing file; false when the file
// cannot be opened or written.
bool AppendMarker(const std::string& path, uint32_t marker);
// Copies a file to `to` (replacing what is there, only once the copy is whole), with the
// permissions of `from`. False, with `to` untouched, on any failure.
bool CopyFileReplacing(const std::string& from, const std::string& to);

// Deletes every file directly in `folder` (subfolders are not entered, so user folders and
// their dictations stay) and then the folder itself when it has become empty.
void RemoveFolderFiles(const std::string& folder);

}  // namespace setup
