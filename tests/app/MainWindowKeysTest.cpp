#include "app/MainWindowKeys.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/MainWindowIds.h"
#include "control/ControlCommandTable.h"
#include "ui/VirtualKeys.h"

namespace {

using app::KeyFocus;
using app::KeyUse;

TEST(MainWindowKeysTest, EachKeyDoesWhatTheMapSays) {
    struct Case {
        const char* name;
        uint32_t key;
        bool ctrl;
        KeyFocus focus;
        std::optional<KeyUse> use;  // nothing: the key goes on to the focused control
        int command;
    };
    constexpr KeyFocus kElsewhere = KeyFocus::kElsewhere;
    constexpr KeyFocus kList = KeyFocus::kList;
    constexpr KeyFocus kRename = KeyFocus::kRenameEditor;
    constexpr KeyFocus kNotes = KeyFocus::kNotes;
    constexpr KeyUse kTap = KeyUse::kTap;
    constexpr KeyUse kHold = KeyUse::kHold;
    constexpr KeyUse kToList = KeyUse::kToList;
    const Case cases[] = {
        {"Escape stops", ui::kVkEscape, false, kList, kTap, app::kCmdStop},
        {"Escape cancels a rename", ui::kVkEscape, false, kRename, std::nullopt, 0},
        {"End", ui::kVkEnd, false, kNotes, kTap, app::kCmdGoToEnd},
        {"keypad 1", ui::kVkNumpad1, false, kElsewhere, kTap, app::kCmdGoToEnd},
        {"Home", ui::kVkHome, false, kList, kTap, app::kCmdGoToStart},
        {"keypad 7", ui::kVkNumpad7, false, kList, kTap, app::kCmdGoToStart},
        {"Left winds back", ui::kVkLeft, false, kList, kHold, control::kRewindCommand},
        {"Left in the notes", ui::kVkLeft, false, kNotes, std::nullopt, 0},
        {"keypad 4", ui::kVkNumpad4, false, kNotes, kHold, control::kRewindCommand},
        {"F7", ui::kVkF7, false, kList, kHold, control::kRewindCommand},
        {"Right winds on", ui::kVkRight, false, kRename, kHold, control::kFastForwardCommand},
        {"Right in the notes", ui::kVkRight, false, kNotes, std::nullopt, 0},
        {"keypad 6", ui::kVkNumpad6, false, kList, kHold, control::kFastForwardCommand},
        {"F8", ui::kVkF8, false, kNotes, kHold, control::kFastForwardCommand},
        {"Up elsewhere", ui::kVkUp, false, kElsewhere, kToList, static_cast<int>(ui::kVkUp)},
        {"Up in the list", ui::kVkUp, false, kList, std::nullopt, 0},
        {"Down in the notes", ui::kVkDown, false, kNotes, std::nullopt, 0},
        {"Down in the rename editor", ui::kVkDown, false, kRename, std::nullopt, 0},
        {"keypad 8 in the notes", ui::kVkNumpad8, false, kNotes, kToList,
         static_cast<int>(ui::kVkUp)},
        {"keypad 2 in the list", ui::kVkNumpad2, false, kList, kToList,
         static_cast<int>(ui::kVkDown)},
        {"Insert", ui::kVkInsert, false, kList, kTap, app::kCmdInsertMode},
        {"Delete alone", ui::kVkDelete, false, kList, std::nullopt, 0},
        {"Ctrl+Delete", ui::kVkDelete, true, kList, kTap, app::kCmdDelete},
        {"Ctrl+D", ui::kVkD, true, kNotes, kTap, app::kCmdOpenDock},
        {"N typed", ui::kVkN, false, kNotes, std::nullopt, 0},
        {"Ctrl+N", ui::kVkN, true, kNotes, kTap, app::kCmdNew},
        {"Ctrl+O", ui::kVkO, true, kList, kTap, app::kCmdRecoverSent},
        {"Ctrl+R", ui::kVkR, true, kList, kTap, app::kCmdSendChosen},
        {"Ctrl+S", ui::kVkS, true, kList, kTap, app::kCmdSendDefault},
        {"Ctrl+W", ui::kVkW, true, kList, kTap, app::kCmdViewSentWork},
        {"F5", ui::kVkF5, false, kNotes, kHold, control::kRecordCommand},
        {"Ctrl+F5", ui::kVkF5, true, kList, kHold, control::kRecordCommand},
        {"keypad 0", ui::kVkNumpad0, false, kList, kHold, control::kRecordCommand},
        {"F9", ui::kVkF9, false, kList, kHold, control::kPlayCommand},
        {"keypad point", ui::kVkDecimal, false, kList, kHold, control::kPlayCommand},
        {"keypad 5", ui::kVkNumpad5, false, kList, kTap, app::kCmdStop},
        {"F1", ui::kVkF1, false, kList, kTap, app::kCmdHelpContents},
        {"F2", ui::kVkF2, false, kList, kTap, app::kCmdRename},
        {"F10", ui::kVkF10, false, kList, kTap, app::kCmdNormalSpeed},
        {"F11", ui::kVkF11, false, kList, kTap, app::kCmdSlowSpeed},
        {"F12", ui::kVkF12, false, kList, kTap, app::kCmdFastSpeed},
        {"Enter", ui::kVkReturn, false, kList, std::nullopt, 0},
        {"F3", ui::kVkF1 + 2, false, kList, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<app::KeyBinding> binding = app::FindKeyBinding(c.key, c.ctrl, c.focus);
        ASSERT_EQ(binding.has_value(), c.use.has_value());
        if (!binding) continue;
        EXPECT_EQ(binding->use, *c.use);
        EXPECT_EQ(binding->command, c.command);
    }
}

}  // namespace
