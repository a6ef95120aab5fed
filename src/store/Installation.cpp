#include "store/Installation.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/UserAccount.h"
#include "platform/XdgPaths.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"
#include "store/Users.h"

namespace store {

namespace {

// A user's folder holds recipient files with passwords and keys: this account only.
bool MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) == 0) return true;
    struct stat st {};
    return errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

CurrentUserRecord UserRecordFor(const std::string& dataFolder, uint32_t number) {
    char folder[16];
    std::snprintf(folder, sizeof folder, "%.8lu", static_cast<unsigned long>(number));
    const std::string base = dataFolder + folder;
    return CurrentUserRecord{number, base + "/user.dat", base + "/Current/", base + "/Sent/"};
}

void SelectUser(Installation& installation, uint32_t number) {
    installation.user = UserRecordFor(installation.dataFolder, number);
}

bool CreateUserFolders(const CurrentUserRecord& user) {
    const std::filesystem::path userFolder = std::filesystem::path(user.userFile).parent_path();
    std::error_code ec;
    std::filesystem::create_directories(userFolder.parent_path(), ec);
    const bool made = MakeFolder(userFolder.string());
    // Attempt both subfolders even when one fails.
    const bool current = MakeFolder(user.currentFolder);
    const bool sent = MakeFolder(user.sentFolder);
    return made && current && sent;
}

std::string WithTrailingSeparator(std::string folder) {
    if (folder.empty()) return folder;
    // A value written for another system may end in a backslash, which names no folder here.
    if (folder.back() == '\\')
        folder.back() = '/';
    else if (folder.back() != '/')
        folder += '/';
    return folder;
}

std::string DefaultDataFolder() {
    return platform::DataHome() + "/orvane/";
}

std::string FindDataFolder(const platform::Registry& registry) {
    const auto configured = registry.ReadString(platform::RegistryScope::kMachine,
                                                registry_keys::kFolders, registry_keys::kDataFiles);
    if (configured && !configured->empty()) return WithTrailingSeparator(*configured);
    const std::string folder = DefaultDataFolder();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder;
}

Installation OpenInstallation(platform::Registry registry) {
    Installation installation{FindDataFolder(registry), {}, std::move(registry), {}};
    installation.settingsFile = installation.dataFolder + "settings.ini";
    SelectUser(installation, GetCurrentUser(installation.settingsFile, installation.registry));
    const std::string userFolder =
        std::filesystem::path(installation.user.userFile).parent_path().string();
    std::error_code ec;
    const bool newUser = !std::filesystem::exists(userFolder, ec);
    CreateUserFolders(installation.user);
    // A new installation's first user is the person whose account this is, so that the program
    // greets them by name; other users are named by whoever creates them.
    const std::vector<uint32_t> users = ReadUserList(installation.settingsFile);
    const uint32_t firstUser = users.empty() ? 0 : users.front();
    if (newUser && firstUser == installation.user.number)
        static_cast<void>(NameNewUser(installation.user, platform::AccountFullName()));
    return installation;
}

}  // namespace store
