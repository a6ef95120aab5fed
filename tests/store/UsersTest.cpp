#include "store/Users.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "platform/ProfileFile.h"
#include "platform/UserAccount.h"
#include "store/ProfileValues.h"
#include "store/SettingsKeys.h"
#include "support/TestFolder.h"

namespace {

using platform::Registry;
using platform::RegistryScope;
using testing_support::TestFolder;

class UsersTest : public testing::Test {
  protected:
    Registry MakeRegistry() const {
        return Registry({m_folder.Path("cfg/machine.ini"), {}, m_folder.Path("cfg/account.ini")});
    }
    store::Installation MakeInstallation() {
        const Registry registry = MakeRegistry();
        EXPECT_TRUE(registry.WriteString(RegistryScope::kMachine, store::registry_keys::kFolders,
                                         store::registry_keys::kDataFiles, m_folder.Path("data")));
        return store::OpenInstallation(registry);
    }
    const std::string& Settings(const store::Installation& i) const { return i.settingsFile; }

    TestFolder m_folder;
};

TEST_F(UsersTest, FreshInstallationSelectsUserZeroAndCreatesItsFolders) {
    const store::Installation installation = MakeInstallation();
    EXPECT_EQ(installation.dataFolder, m_folder.Path("data/"));
    EXPECT_EQ(installation.user.number, 0u);
    EXPECT_EQ(installation.user.userFile, m_folder.Path("data/00000000/user.dat"));
    EXPECT_EQ(installation.user.currentFolder, m_folder.Path("data/00000000/Current/"));
    EXPECT_EQ(installation.user.sentFolder, m_folder.Path("data/00000000/Sent/"));
    EXPECT_TRUE(std::filesystem::is_directory(installation.user.currentFolder));
    EXPECT_TRUE(std::filesystem::is_directory(installation.user.sentFolder));
    struct stat st {};
    ASSERT_EQ(::stat(m_folder.Path("data/00000000").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u) << "user folders hold passwords: this account only";
    EXPECT_EQ(store::ReadUserList(Settings(installation)), std::vector<uint32_t>{0});
}

TEST_F(UsersTest, ANewInstallationsFirstUserIsNamedAfterTheAccount) {
    const std::string account = platform::AccountFullName();
    if (account.empty()) GTEST_SKIP() << "this account has no password entry";
    const store::Installation installation = MakeInstallation();
    EXPECT_EQ(store::ReadText(installation.user.userFile, store::user_dat::kName), account);

    // The author's own choice stays, and an older installation's nameless user is left for the
    // author to name.
    ASSERT_TRUE(store::WriteText(installation.user.userFile, store::user_dat::kName, "Ann"));
    EXPECT_EQ(store::ReadText(MakeInstallation().user.userFile, store::user_dat::kName), "Ann");
    ASSERT_TRUE(platform::profile::Remove(installation.user.userFile, "user", "name"));
    EXPECT_EQ(store::ReadText(MakeInstallation().user.userFile, "user", "name", "none"), "none");
    EXPECT_FALSE(store::NameNewUser(installation.user, ""));
    EXPECT_TRUE(store::NameNewUser(installation.user, "Ann Author"));
    EXPECT_FALSE(store::NameNewUser(installation.user, "Someone Else"));
    EXPECT_EQ(store::ReadText(installation.user.userFile, store::user_dat::kName), "Ann Author");
}

TEST_F(UsersTest, TheFirstUserStaysOnOfferWhileItHasANameOrDictations) {
    struct Case {
        const char* name;
        const char* users;  // the users section of settings.ini
        const char* firstName;
        const char* file;  // a file in the first user's folder, "" for none
        bool shown;
    };
    const Case cases[] = {
        {"only user", "", "", "", true},
        {"two users, nameless and empty", "count=2\nuser0=0\nuser1=5\n", "", "", false},
        {"two users, named", "count=2\nuser0=0\nuser1=5\n", "Ann Author", "", true},
        {"dictation waiting", "count=2\nuser0=0\nuser1=5\n", "", "Current/00000001.dat", true},
        {"dictation sent", "count=2\nuser0=0\nuser1=5\n", "", "Sent/00000007.dat", true},
        {"only notes", "count=2\nuser0=0\nuser1=5\n", "", "Current/00000001.txt", false},
        {"first entry is 9", "count=2\nuser0=9\nuser1=5\n", "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder folder;
        store::Installation installation{folder.Path(), folder.Path("settings.ini"),
                                         Registry({folder.Path("m.ini"), {}, folder.Path("a.ini")}),
                                         store::UserRecordFor(folder.Path(), 5)};
        testing_support::WriteFile(installation.settingsFile, std::string("[users]\n") + c.users);
        const store::CurrentUserRecord first = store::UserRecordFor(folder.Path(), 0);
        ASSERT_TRUE(store::CreateUserFolders(first));
        if (*c.firstName) {
            ASSERT_TRUE(store::WriteText(first.userFile, store::user_dat::kName, c.firstName));
        }
        if (*c.file) testing_support::WriteFile(folder.Path("00000000/") + c.file, "[file]\n");
        EXPECT_EQ(store::ShowFirstUser(installation), c.shown);
    }
}

TEST_F(UsersTest, AccountValueWinsOverTheSettingsFile) {
    const Registry registry = MakeRegistry();
    const std::string settings = m_folder.Path("settings.ini");
    ASSERT_TRUE(store::WriteInt(settings, store::settings_ini::kCurrentUser, 0));
    EXPECT_EQ(store::GetCurrentUser(settings, registry), 0u);
    ASSERT_TRUE(registry.WriteNumber(RegistryScope::kAccount, store::registry_keys::kCurrentVersion,
                                     store::registry_keys::kCurrentUser, 5));
    EXPECT_EQ(store::GetCurrentUser(settings, registry), 5u);

    ASSERT_TRUE(store::SetCurrentUser(settings, registry, 12345678));
    EXPECT_EQ(store::ReadInt(settings, store::settings_ini::kCurrentUser), 12345678);
    EXPECT_EQ(store::GetCurrentUser(settings, registry), 12345678u);
    EXPECT_EQ(store::UserRecordFor("/d/", 12345678).currentFolder, "/d/12345678/Current/");
}

TEST_F(UsersTest, CreateUserMakesItCurrentAndListsItOnce) {
    store::Installation installation = MakeInstallation();
    ASSERT_EQ(store::CreateUser(installation, "Jo Author", "jo@example.org", 1234),
              store::CreateUserResult::kCreated);
    EXPECT_EQ(installation.user.number, 1234u);
    EXPECT_EQ(store::ReadText(installation.user.userFile, store::user_dat::kName), "Jo Author");
    EXPECT_EQ(store::ReadText(installation.user.userFile, store::user_dat::kEmail),
              "jo@example.org");
    EXPECT_TRUE(std::filesystem::is_directory(m_folder.Path("data/00001234/Sent")));
    EXPECT_EQ(store::GetCurrentUser(Settings(installation), installation.registry), 1234u);
    EXPECT_EQ(store::ReadUserList(Settings(installation)), (std::vector<uint32_t>{0, 1234}));

    ASSERT_EQ(store::CreateUser(installation, "Jo Again", "jo@example.org", 1234),
              store::CreateUserResult::kCreated);
    EXPECT_EQ(store::ReadUserList(Settings(installation)), (std::vector<uint32_t>{0, 1234}));
}

TEST_F(UsersTest, CreateUserRefusesShortNamesAndAddressesBeforeCreatingAnything) {
    store::Installation installation = MakeInstallation();
    struct Case {
        const char* name;
        const char* email;
        store::CreateUserResult result;
    };
    const Case cases[] = {
        {"J", "jo@example.org", store::CreateUserResult::kNameTooShort},
        {"", "jo@example.org", store::CreateUserResult::kNameTooShort},
        {"Jo", "j@", store::CreateUserResult::kEmailTooShort},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store::CreateUser(installation, c.name, c.email, 77), c.result);
    }
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path("data/00000077")));
    EXPECT_EQ(installation.user.number, 0u);
    EXPECT_EQ(store::ReadUserList(Settings(installation)), std::vector<uint32_t>{0});
}

TEST_F(UsersTest, RemovingUsersMovesLaterEntriesDownAndKeepsTheFirst) {
    store::Installation installation = MakeInstallation();
    for (uint32_t n : {11u, 22u, 33u})
        ASSERT_EQ(store::CreateUser(installation, "User", "u@x.org", n),
                  store::CreateUserResult::kCreated);
    const std::string settings = Settings(installation);
    ASSERT_EQ(store::ReadUserList(settings), (std::vector<uint32_t>{0, 11, 22, 33}));

    EXPECT_FALSE(store::RemoveFromUserList(settings, 0));
    EXPECT_FALSE(store::RemoveFromUserList(settings, 4));
    EXPECT_FALSE(store::RemoveFromUserList(settings, -1));
    ASSERT_TRUE(store::RemoveFromUserList(settings, 1));
    EXPECT_EQ(store::ReadUserList(settings), (std::vector<uint32_t>{0, 22, 33}));
    ASSERT_TRUE(store::RemoveFromUserList(settings, 2));
    ASSERT_TRUE(store::RemoveFromUserList(settings, 1));
    EXPECT_EQ(store::ReadUserList(settings), std::vector<uint32_t>{0});
    EXPECT_TRUE(std::filesystem::exists(m_folder.Path("data/00000011/user.dat")))
        << "a removed user's files stay";
    EXPECT_EQ(installation.user.number, 33u) << "removing does not change the current user";
}

TEST_F(UsersTest, CreateUserSwitchesOnlyToAListedUser) {
    {
        // The account's current-user value cannot be stored: created and current all the same.
        store::Installation installation = MakeInstallation();
        std::filesystem::remove(m_folder.Path("cfg/account.ini"));
        std::filesystem::create_directories(m_folder.Path("cfg/account.ini"));
        EXPECT_EQ(store::CreateUser(installation, "Jo Author", "jo@example.org", 7),
                  store::CreateUserResult::kCreated);
        EXPECT_EQ(installation.user.number, 7u);
        EXPECT_EQ(store::ReadUserList(Settings(installation)), (std::vector<uint32_t>{0, 7}));
        std::filesystem::remove(m_folder.Path("cfg/account.ini"));
    }
    {
        // The installation's list cannot take it: not created as far as the session goes.
        store::Installation installation = MakeInstallation();
        const std::string settings = Settings(installation);
        std::filesystem::remove(settings);
        std::filesystem::create_directories(settings);
        EXPECT_EQ(store::CreateUser(installation, "Kim Author", "kim@example.org", 8),
                  store::CreateUserResult::kCannotWrite);
        EXPECT_NE(installation.user.number, 8u);
    }
}

TEST_F(UsersTest, DamagedUserCountsStayBounded) {
    const std::string settings = m_folder.Path("settings.ini");
    ASSERT_TRUE(store::WriteText(settings, "users", "count", "2000000000"));
    EXPECT_LE(store::ReadUserList(settings).size(), 100000u);
    ASSERT_TRUE(store::WriteText(settings, "users", "user0", "3"));
    ASSERT_TRUE(store::WriteText(settings, "users", "count", "-5"));
    EXPECT_TRUE(store::ReadUserList(settings).empty());
    // The first user keeps its entry.
    ASSERT_TRUE(store::AddToUserList(settings, 9));
    EXPECT_EQ(store::ReadUserList(settings), (std::vector<uint32_t>{3, 9}));
}

TEST(DataFolder, TrailingSeparatorRule) {
    const std::pair<const char*, const char*> cases[] = {
        {"/work", "/work/"},
        {"/work/", "/work/"},
        {"/srv/data\\", "/srv/data/"},  // a value written for another system
        {"", ""},
    };
    for (const auto& [in, out] : cases) {
        SCOPED_TRACE(in);
        EXPECT_EQ(store::WithTrailingSeparator(in), out);
    }
}

TEST(DataFolder, MachineValueOrCreatedDefault) {
    TestFolder folder;
    const Registry registry({folder.Path("m.ini"), {}, folder.Path("a.ini")});
    ::setenv("XDG_DATA_HOME", folder.Path("xdg").c_str(), 1);
    EXPECT_EQ(store::FindDataFolder(registry), folder.Path("xdg/orvane/"));
    EXPECT_TRUE(std::filesystem::is_directory(folder.Path("xdg/orvane")));
    ASSERT_TRUE(registry.WriteString(RegistryScope::kMachine, store::registry_keys::kFolders,
                                     store::registry_keys::kDataFiles, "/srv/dictation"));
    EXPECT_EQ(store::FindDataFolder(registry), "/srv/dictation/");
    ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
