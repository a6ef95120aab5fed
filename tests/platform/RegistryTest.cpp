#include "platform/Registry.h"

#include <gtest/gtest.h>

#include "support/TestFolder.h"

namespace {

using platform::Registry;
using platform::RegistryScope;
using testing_support::TestFolder;
using testing_support::WriteFile;

constexpr const char* kKey = "Software\\Brellum\\Orvane\\CurrentVersion";

TEST(Registry, MachineAndAccountScopesStaySeparate) {
    TestFolder folder;
    const Registry registry({folder.Path("cfg/machine.ini"), folder.Path("etc/machine.ini"),
                             folder.Path("cfg/account.ini")});
    ASSERT_TRUE(registry.WriteNumber(RegistryScope::kAccount, kKey, "CurrentUser", 5));
    EXPECT_EQ(registry.ReadNumber(RegistryScope::kAccount, kKey, "CurrentUser"), 5u);
    EXPECT_EQ(registry.ReadNumber(RegistryScope::kMachine, kKey, "CurrentUser"), std::nullopt);
    ASSERT_TRUE(registry.WriteString(RegistryScope::kMachine, kKey, "DataFiles", "/srv/d/"));
    EXPECT_EQ(registry.ReadString(RegistryScope::kMachine, kKey, "DataFiles"), "/srv/d/");
    EXPECT_EQ(registry.ReadString(RegistryScope::kAccount, kKey, "DataFiles"), std::nullopt);
}

TEST(Registry, MachineValuesFallBackToTheSystemFile) {
    TestFolder folder;
    std::filesystem::create_directory(folder.Path("etc"));
    WriteFile(folder.Path("etc/machine.ini"),
              std::string("[") + kKey + "]\nDataFiles=/var/lib/orvane/\n");
    const Registry registry({folder.Path("cfg/machine.ini"), folder.Path("etc/machine.ini"),
                             folder.Path("cfg/account.ini")});
    EXPECT_EQ(registry.ReadString(RegistryScope::kMachine, kKey, "DataFiles"), "/var/lib/orvane/");
    ASSERT_TRUE(registry.WriteString(RegistryScope::kMachine, kKey, "DataFiles", "/home/a/"));
    EXPECT_EQ(registry.ReadString(RegistryScope::kMachine, kKey, "DataFiles"), "/home/a/");
}

TEST(Registry, MalformedNumbersReadAsMissing) {
    TestFolder folder;
    const Registry registry({folder.Path("m.ini"), {}, folder.Path("a.ini")});
    for (const char* text : {"", "12x", "-1", "4294967296", "abc"}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(registry.WriteString(RegistryScope::kAccount, kKey, "CurrentUser", text));
        EXPECT_EQ(registry.ReadNumber(RegistryScope::kAccount, kKey, "CurrentUser"), std::nullopt);
    }
}

}  // namespace

namespace {

TEST(Registry, KeysAreFoundAndDeletedWithTheirValuesOnly) {
    TestFolder folder;
    const Registry registry(
        {folder.Path("m.ini"), folder.Path("fallback.ini"), folder.Path("a.ini")});
    WriteFile(folder.Path("fallback.ini"), "[Software\\Other]\nName=x\n");
    const std::string uninstall = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Orvane";
    EXPECT_FALSE(registry.KeyExists(RegistryScope::kMachine, uninstall));
    EXPECT_FALSE(registry.KeyExists(RegistryScope::kMachine, "Software\\Other"));  // not ours
    ASSERT_TRUE(registry.WriteString(RegistryScope::kMachine, uninstall, "DisplayName", "x"));
    ASSERT_TRUE(registry.WriteString(RegistryScope::kMachine, kKey, "DataFiles", "/d/"));
    EXPECT_TRUE(
        registry.KeyExists(RegistryScope::kMachine,
                           "software\\microsoft\\windows\\currentversion\\uninstall\\orvane"));
    EXPECT_FALSE(registry.KeyExists(RegistryScope::kAccount, uninstall));
    EXPECT_TRUE(registry.DeleteKey(RegistryScope::kMachine, uninstall));
    EXPECT_FALSE(registry.KeyExists(RegistryScope::kMachine, uninstall));
    EXPECT_EQ(registry.ReadString(RegistryScope::kMachine, kKey, "DataFiles"), "/d/");
    EXPECT_TRUE(registry.DeleteKey(RegistryScope::kMachine, uninstall));  // gone already
}

}  // namespace
