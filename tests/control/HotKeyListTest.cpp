/*
 * Tests the hot key list kept in a settings file's keys section. It checks how a counted list of
 * key, modifier and command entries is read, with defaults and clamped counts, and how removing an
 * entry shifts the later ones up. It also checks how a key and a command are turned into text.
 */
#include "control/HotKeyList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestFolder.h"

namespace {

using testing_support::TestFolder;
using testing_support::WriteFile;

// Flattens each entry to "key/modifiers/command" so a whole list compares as one vector of
// strings.
std::vector<std::string> Texts(const std::vector<control::HotKey>& hotKeys) {
    std::vector<std::string> texts;
    for (const control::HotKey& k : hotKeys)
        texts.push_back(std::to_string(k.key) + "/" + std::to_string(k.modifiers) + "/" +
                        std::to_string(k.command));
    return texts;
}

TEST(HotKeyListTest, ReadsTheCountedListWithItsDefaults) {
    TestFolder folder;
    const std::string settings = folder.Path("settings.ini");
    WriteFile(settings,
              "[keys]\nkeycount=3\nkey0=116\nkey0mod=2\ncommand0=3\nkey2=70000\ncommand2=-5\n");
    // Entry 1 is absent and reads as 13/0/0. Entry 2 has no modifier, which reads as 0, while its
    // odd key and command come back as stored.
    EXPECT_EQ(Texts(control::ReadHotKeys(settings)),
              (std::vector<std::string>{"116/2/3", "13/0/0", "70000/0/-5"}));
}

TEST(HotKeyListTest, DamagedCountsReadAsFewOrNoEntries) {
    TestFolder folder;
    const std::string settings = folder.Path("settings.ini");
    // A negative count reads as 0, and a huge one is cut to kMaxHotKeys.
    WriteFile(settings, "[keys]\nkeycount=-4\n");
    EXPECT_EQ(control::HotKeyCount(settings), 0);
    WriteFile(settings, "[keys]\nkeycount=2000000000\n");
    EXPECT_EQ(control::HotKeyCount(settings), control::kMaxHotKeys);
}

TEST(HotKeyListTest, RemoveMovesLaterEntriesUpAndLeavesTheLastBeyondTheCount) {
    TestFolder folder;
    const std::string settings = folder.Path("settings.ini");
    WriteFile(settings,
              "[keys]\nkeycount=3\nkey0=65\nkey0mod=1\ncommand0=3\nkey1=66\nkey1mod=2\n"
              "command1=4\nkey2=67\nkey2mod=4\ncommand2=5\n");
    // Removing entry 0 of 3 moves entries 1 and 2 up to 0 and 1 and lowers the count to 2.
    ASSERT_TRUE(control::RemoveHotKey(settings, 0, 3));
    EXPECT_EQ(Texts(control::ReadHotKeys(settings)),
              (std::vector<std::string>{"66/2/4", "67/4/5"}));
    ASSERT_TRUE(control::RemoveHotKey(settings, 1, 2));  // the last line: nothing moves
    EXPECT_EQ(Texts(control::ReadHotKeys(settings)), (std::vector<std::string>{"66/2/4"}));
    EXPECT_EQ(control::ReadHotKey(settings, 1).key, 67) << "its keys stay beyond the count";
}

TEST(HotKeyListTest, KeyTextPutsModifiersInAFixedOrder) {
    // Modifiers come out as Ctrl, Alt, Shift whatever order the flags are combined in. A
    // 400-character key name is cut to 259 characters, and command names outside the table are
    // empty.
    EXPECT_EQ(control::HotKeyText(
                  control::kHotKeyShift | control::kHotKeyAlt | control::kHotKeyCtrl, "F5"),
              "Ctrl+Alt+Shift+F5");
    EXPECT_EQ(control::HotKeyText(control::kHotKeyShift, "A"), "Shift+A");
    EXPECT_EQ(control::HotKeyText(0, std::string(400, 'x')).size(), 259u);
    EXPECT_EQ(control::ControlCommandName(4), "Play");
    EXPECT_EQ(control::ControlCommandName(11), "");
    EXPECT_EQ(control::ControlCommandName(-1), "");
}

}  // namespace
