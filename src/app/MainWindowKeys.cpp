#include "app/MainWindowKeys.h"

#include <array>

#include "app/MainWindowIds.h"
#include "control/ControlCommandTable.h"
#include "ui/VirtualKeys.h"

namespace app {
namespace {

using namespace ui;  // the virtual-key codes

constexpr KeyBinding Tap(uint32_t key, int command, LeftTo leftTo = LeftTo::kNothing) {
    return {key, false, KeyUse::kTap, command, leftTo};
}
constexpr KeyBinding CtrlTap(uint32_t key, int command) {
    return {key, true, KeyUse::kTap, command, LeftTo::kNothing};
}
constexpr KeyBinding Hold(uint32_t key, control::ControlCommand command,
                          LeftTo leftTo = LeftTo::kNothing) {
    return {key, false, KeyUse::kHold, command, leftTo};
}
constexpr KeyBinding ToList(uint32_t key, uint32_t arrow, LeftTo leftTo = LeftTo::kNothing) {
    return {key, false, KeyUse::kToList, static_cast<int>(arrow), leftTo};
}

constexpr std::array kKeyMap{
    Tap(kVkEscape, kCmdStop, LeftTo::kRenameEditor),
    Tap(kVkEnd, kCmdGoToEnd),
    Tap(kVkNumpad1, kCmdGoToEnd),
    Tap(kVkHome, kCmdGoToStart),
    Tap(kVkNumpad7, kCmdGoToStart),
    Hold(kVkLeft, control::kRewindCommand, LeftTo::kNotes),
    Hold(kVkNumpad4, control::kRewindCommand),
    Hold(kVkF7, control::kRewindCommand),
    Hold(kVkRight, control::kFastForwardCommand, LeftTo::kNotes),
    Hold(kVkNumpad6, control::kFastForwardCommand),
    Hold(kVkF8, control::kFastForwardCommand),
    ToList(kVkUp, kVkUp, LeftTo::kListAndNotes),
    ToList(kVkDown, kVkDown, LeftTo::kListAndNotes),
    ToList(kVkNumpad8, kVkUp),
    ToList(kVkNumpad2, kVkDown),
    Tap(kVkInsert, kCmdInsertMode),
    CtrlTap(kVkDelete, kCmdDelete),
    CtrlTap(kVkD, kCmdOpenDock),
    CtrlTap(kVkN, kCmdNew),
    CtrlTap(kVkO, kCmdRecoverSent),
    CtrlTap(kVkR, kCmdSendChosen),
    CtrlTap(kVkS, kCmdSendDefault),
    CtrlTap(kVkW, kCmdViewSentWork),
    Hold(kVkF5, control::kRecordCommand),
    Hold(kVkNumpad0, control::kRecordCommand),
    Hold(kVkF9, control::kPlayCommand),
    Hold(kVkDecimal, control::kPlayCommand),
    Tap(kVkNumpad5, kCmdStop),
    Tap(kVkF1, kCmdHelpContents),
    Tap(kVkF2, kCmdRename),
    Tap(kVkF10, kCmdNormalSpeed),
    Tap(kVkF11, kCmdSlowSpeed),
    Tap(kVkF12, kCmdFastSpeed),
};

bool LeftToFocus(LeftTo leftTo, KeyFocus focus) {
    switch (leftTo) {
        case LeftTo::kNothing:
            return false;
        case LeftTo::kRenameEditor:
            return focus == KeyFocus::kRenameEditor;
        case LeftTo::kNotes:
            return focus == KeyFocus::kNotes;
        case LeftTo::kListAndNotes:
            return focus == KeyFocus::kList || focus == KeyFocus::kRenameEditor ||
                   focus == KeyFocus::kNotes;
    }
    return false;
}

}  // namespace

std::optional<KeyBinding> FindKeyBinding(uint32_t key, bool ctrl, KeyFocus focus) {
    for (const KeyBinding& binding : kKeyMap) {
        if (binding.key != key || (binding.ctrl && !ctrl)) continue;
        if (LeftToFocus(binding.leftTo, focus)) return std::nullopt;
        return binding;
    }
    return std::nullopt;
}

}  // namespace app
