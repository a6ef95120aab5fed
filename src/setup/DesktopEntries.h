#pragma once

#include <string>
#include <string_view>

// How an installation shows itself on the desktop: entries in the desktop's application menu
// (XDG desktop entries) for the program and its manual, and a launcher in the desktop folder.
// Every entry names the install folder it belongs to, so removing an installation's entries
// never touches entries of anything else.
namespace setup {

struct DesktopPlaces {
    std::string applications;  // the account's application menu folder, ending in "/"
    std::string desktop;       // the desktop folder, ending in "/"

    // $XDG_DATA_HOME/applications/ and the desktop folder xdg-user-dir DESKTOP names.
    static DesktopPlaces ForThisAccount();
};

// The desktop folder as the user-dirs.dirs file (`userDirsText`, the text of
// $XDG_CONFIG_HOME/user-dirs.dirs) names it: XDG_DESKTOP_DIR="$HOME/..." or an absolute path;
// `home`/Desktop when the file does not say. No trailing "/".
std::string DesktopFolderFrom(std::string_view userDirsText, const std::string& home);

inline constexpr std::string_view kProgramEntryName = "orvane.desktop";
inline constexpr std::string_view kManualEntryName = "orvane-manual.desktop";

// The texts of the two entries for an installation in `installFolder` (ending in "/").
std::string ProgramDesktopEntry(const std::string& installFolder);
std::string ManualDesktopEntry(const std::string& installFolder);

// Writes one entry (replacing an earlier one whole); the desktop launcher is made executable,
// as desktops ask of launchers they are to trust. False when it cannot be written.
bool WriteDesktopEntry(const std::string& path, std::string_view text, bool launcher);
// Removes the entry at `path` when it belongs to the installation in `installFolder`.
void RemoveDesktopEntry(const std::string& path, const std::string& installFolder);

// A value of an Exec line that starts `path` as one argument, quoted and escaped as desktop
// entries require.
std::string ExecArgument(std::string_view path);

}  // namespace setup
