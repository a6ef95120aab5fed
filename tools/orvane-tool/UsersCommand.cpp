#include <CLI/App.hpp>
#include <cstdio>

#include "ToolCommands.h"
#include "store/Installation.h"
#include "store/ProfileValues.h"
#include "store/Users.h"

namespace tool {

namespace {

// The data folder, the current user and every user of the installation with its name.
int Users() {
    const store::Installation installation =
        store::OpenInstallation(platform::Registry::ForThisAccount());
    std::printf("data folder: %s\n", installation.dataFolder.c_str());
    std::printf("current user: %.8u\n", installation.user.number);
    const std::vector<uint32_t> users = store::ReadUserList(installation.settingsFile);
    for (size_t i = 0; i < users.size(); ++i) {
        const store::CurrentUserRecord user =
            store::UserRecordFor(installation.dataFolder, users[i]);
        const std::string name = store::ReadText(user.userFile, store::user_dat::kName);
        std::printf("%zu\t%.8u\t%s%s\n", i, users[i], name.c_str(),
                    users[i] == installation.user.number ? "\t(current)" : "");
    }
    return kOk;
}

}  // namespace

CommandRun AddUsersCommand(CLI::App&) {
    return Users;
}

}  // namespace tool
