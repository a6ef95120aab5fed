#include "store/Users.h"

#include <algorithm>
#include <filesystem>

#include "platform/ProfileFile.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"

namespace store {

namespace {

using platform::RegistryScope;

// A damaged count must not make a read loop run for billions of entries.
constexpr int32_t kMaxUsers = 100000;

int32_t ReadUserCount(const std::string& settingsFile) {
    return std::clamp(ReadInt(settingsFile, settings_ini::kUserCount), 0, kMaxUsers);
}

std::string UserKey(int32_t index) {
    return EntryKey(settings_ini::kUserPrefix, index);
}

}  // namespace

uint32_t GetCurrentUser(const std::string& settingsFile, const platform::Registry& registry) {
    const auto fromAccount = registry.ReadNumber(
        RegistryScope::kAccount, registry_keys::kCurrentVersion, registry_keys::kCurrentUser);
    if (fromAccount) return *fromAccount;
    return static_cast<uint32_t>(ReadInt(settingsFile, settings_ini::kCurrentUser));
}

bool SetCurrentUser(const std::string& settingsFile, const platform::Registry& registry,
                    uint32_t number) {
    const bool inSettings =
        WriteInt(settingsFile, settings_ini::kCurrentUser, static_cast<int32_t>(number));
    const bool inAccount =
        registry.WriteNumber(RegistryScope::kAccount, registry_keys::kCurrentVersion,
                             registry_keys::kCurrentUser, number);
    return inSettings && inAccount;
}

std::vector<uint32_t> ReadUserList(const std::string& settingsFile) {
    const int32_t count = ReadUserCount(settingsFile);
    std::vector<uint32_t> users;
    users.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        users.push_back(static_cast<uint32_t>(
            ReadInt(settingsFile, settings_ini::kUsersSection, UserKey(i), 0)));
    return users;
}

bool AddToUserList(const std::string& settingsFile, uint32_t number) {
    // Count and entry in one replace, so the list is never left with an entry beyond its count.
    return platform::profile::Edit(settingsFile, [&](platform::ProfileDocument& doc) {
        const auto section = settings_ini::kUsersSection;
        const auto countText = doc.Get(section, settings_ini::kUserCount.key);
        // Entry 0 is the installation's first user: a damaged count of 0 or less must not
        // make the new user take its place.
        const int32_t count = std::clamp(
            countText ? ParseInt(*countText) : settings_ini::kUserCount.fallback, 1, kMaxUsers);
        for (int32_t i = 0; i < count; ++i) {
            const auto entry = doc.Get(section, UserKey(i));
            if (static_cast<uint32_t>(entry ? ParseInt(*entry) : 0) == number) return false;
        }
        doc.Set(section, UserKey(count), std::to_string(static_cast<int32_t>(number)));
        doc.Set(section, settings_ini::kUserCount.key, std::to_string(count + 1));
        return true;
    });
}

bool RemoveFromUserList(const std::string& settingsFile, int32_t index) {
    bool removed = false;
    const bool written = platform::profile::Edit(settingsFile, [&](platform::ProfileDocument& doc) {
        removed = false;
        const auto section = settings_ini::kUsersSection;
        const auto countText = doc.Get(section, settings_ini::kUserCount.key);
        const int32_t count = std::clamp(
            countText ? ParseInt(*countText) : settings_ini::kUserCount.fallback, 0, kMaxUsers);
        if (index <= 0 || index > count - 1) return false;
        for (int32_t j = index; j < count - 1; ++j)
            doc.Set(section, UserKey(j), doc.Get(section, UserKey(j + 1)).value_or("0"));
        doc.Set(section, settings_ini::kUserCount.key, std::to_string(count - 1));
        removed = true;
        return true;
    });
    return written && removed;
}

bool NameNewUser(const CurrentUserRecord& user, std::string_view name) {
    if (name.empty()) return false;
    bool named = false;
    const bool written =
        platform::profile::Edit(user.userFile, [&](platform::ProfileDocument& doc) {
            named = !doc.Get(user_dat::kName.section, user_dat::kName.key).has_value();
            if (named) doc.Set(user_dat::kName.section, user_dat::kName.key, name);
            return named;
        });
    return written && named;
}

bool ShowFirstUser(const Installation& installation) {
    const std::vector<uint32_t> users = ReadUserList(installation.settingsFile);
    if (users.size() <= 1) return true;
    const CurrentUserRecord first = UserRecordFor(installation.dataFolder, users.front());
    if (!ReadText(first.userFile, user_dat::kName).empty()) return true;
    // Dictations waiting to be sent, or sent ones that may still be recovered.
    for (const std::string& folder : {first.currentFolder, first.sentFolder}) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (entry.path().extension() == ".dat") return true;
    }
    return false;
}

CreateUserResult CreateUser(Installation& installation, std::string_view name,
                            std::string_view email, uint32_t number) {
    if (name.size() < 2) return CreateUserResult::kNameTooShort;
    if (email.size() < 3) return CreateUserResult::kEmailTooShort;

    const CurrentUserRecord user = UserRecordFor(installation.dataFolder, number);
    CreateUserFolders(user);
    const bool written =
        platform::profile::Edit(user.userFile, [&](platform::ProfileDocument& doc) {
            doc.Set(user_dat::kName.section, user_dat::kName.key, name);
            doc.Set(user_dat::kEmail.section, user_dat::kEmail.key, email);
            return true;
        });
    if (!written) return CreateUserResult::kCannotWrite;

    // Listed first: a user the installation's list cannot take is not switched to.
    if (!AddToUserList(installation.settingsFile, number)) return CreateUserResult::kCannotWrite;
    installation.user = user;
    // A current-user choice that cannot be stored leaves this session as the new user all the
    // same, as logging on does; the next start asks again.
    static_cast<void>(SetCurrentUser(installation.settingsFile, installation.registry, number));
    return CreateUserResult::kCreated;
}

}  // namespace store
