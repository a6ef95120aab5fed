#pragma once

#include <cstdint>
#include <string>

#include "platform/Registry.h"

namespace store {

// The current user's files: user.dat and the Current and Sent folders (ending in "/").
struct CurrentUserRecord {
    uint32_t number = 0;
    std::string userFile;
    std::string currentFolder;
    std::string sentFolder;
};

// The process-wide values of one installation: where its data lives, its settings file, the
// registry it reads, and the current user.
struct Installation {
    std::string dataFolder;  // ends in "/"
    std::string settingsFile;
    platform::Registry registry;
    CurrentUserRecord user;
};

// Builds a user's paths: "<data>NNNNNNNN/user.dat", ".../Current/", ".../Sent/".
CurrentUserRecord UserRecordFor(const std::string& dataFolder, uint32_t number);
// Rebuilds the installation's current user record for the number.
void SelectUser(Installation& installation, uint32_t number);
// Creates the user's folder and its Current and Sent folders (readable by this account only);
// existing folders are fine. Returns whether all three exist afterwards.
bool CreateUserFolders(const CurrentUserRecord& user);

// Ends a non-empty folder text in "/": appended, or in place of a final "\".
std::string WithTrailingSeparator(std::string folder);
// The folder where program and data live unless the machine names another one:
// $XDG_DATA_HOME/orvane/.
std::string DefaultDataFolder();
// The machine value "DataFiles", else the default folder (created when missing).
std::string FindDataFolder(const platform::Registry& registry);

// The dictation program's start: finds the data folder, selects the current user of this
// account and creates that user's folders.
Installation OpenInstallation(platform::Registry registry);

}  // namespace store
