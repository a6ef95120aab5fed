#include "app/MainWindowTemplate.h"

#include <string>

#include "app/MainWindowIds.h"
#include "app/WebLinks.h"
#include "ui/LDBDisplay.h"

namespace app {
namespace {

using ui::ControlKind;
using ui::MenuItem;
using ui::MenuSeparator;

// How the controls follow a larger window: the list takes most of the new height and the notes
// the rest; the transport, Dock, info line and send progress keep to the bottom, the position
// bar and the info line take the new width, and what sits on the right keeps to the right.
constexpr float kListShare = 0.65F;
constexpr ui::ControlResize kWider{.growX = 1};
constexpr ui::ControlResize kListRoom{.growX = 1, .growY = kListShare};
constexpr ui::ControlResize kBelowList{.moveY = kListShare};
constexpr ui::ControlResize kNotesRoom{.growX = 1, .moveY = kListShare, .growY = 1 - kListShare};
constexpr ui::ControlResize kBottom{.moveY = 1};
constexpr ui::ControlResize kBottomWider{.growX = 1, .moveY = 1};
constexpr ui::ControlResize kBottomRight{.moveX = 1, .moveY = 1};

constexpr uint32_t kBitmapPush = ui::kBitmapButton;
constexpr uint32_t kBitmapCheck = ui::kBitmapButton | ui::kPushLike;

MenuItem Item(int id, std::string text) {
    return MenuItem{id, std::move(text), ui::kMenuNoFlags, {}};
}

MenuItem RadioItem(int id, std::string text) {
    return MenuItem{id, std::move(text), ui::kMenuRadio, {}};
}

// The commands that menu 1's Dictation menu and menu 2 share, in their order.
std::vector<MenuItem> DictationItems() {
    return {
        Item(kCmdNew, "&New\tCtrl+N"),
        Item(kCmdSendDefault, "&Send (Default Recipient)\tCtrl+S"),
        Item(kCmdSendChosen, "Send... (Select Recipient)\tCtrl+R"),
        Item(kCmdRename, "&Rename...\tF2"),
        Item(kCmdDelete, "&Delete\tCtrl+Del"),
        MenuSeparator(),
        Item(kCmdHighPriority, "Set High Priority"),
        Item(kCmdNormalPriority, "Set Normal Priority"),
        Item(kCmdLowPriority, "Set Low Priority"),
    };
}

std::vector<MenuItem> WebLinkItems() {
    std::vector<MenuItem> items;
    for (const WebLink& link : kWebLinks) {
        if (link.startsGroup) items.push_back(MenuSeparator());
        items.push_back(Item(link.id, std::string(link.text)));
    }
    return items;
}

}  // namespace

ui::MenuTemplate MainMenuTemplate() {
    std::vector<MenuItem> dictation = DictationItems();
    for (MenuItem item :
         {MenuSeparator(), Item(kCmdOpenDock, "Transfer from Portable (Dock)...\tCtrl+D"),
          MenuSeparator(), Item(kCmdLoadAudio, "Load wav/mp3..."),
          Item(kCmdLoadAndSendAudio, "Load And Send wav/mp3..."), MenuSeparator(),
          Item(kCmdViewSentWork, "View Sent Work Progress...\tCtrl+W"),
          Item(kCmdRecoverSent, "Rec&over Sent Dictations...\tCtrl+O"), MenuSeparator(),
          Item(kCmdLogOn, "Log On As Other User..."), MenuSeparator(),
          Item(kCmdExit, "E&xit\tAlt+F4")})
        dictation.push_back(std::move(item));
    return {
        MenuItem{0, "&Dictation", ui::kMenuNoFlags, std::move(dictation)},
        MenuItem{0,
                 "&Control",
                 ui::kMenuNoFlags,
                 {
                     Item(kCmdRecord, "&Record\tF5"),
                     Item(kCmdPlay, "&Play\tF9"),
                     Item(kCmdStop, "&Stop\tEsc"),
                     MenuSeparator(),
                     RadioItem(kCmdNormalSpeed, "Play Normal Speed\tF10"),
                     RadioItem(kCmdSlowSpeed, "Play Slow Speed\tF11"),
                     RadioItem(kCmdFastSpeed, "Play Fast Speed\tF12"),
                     MenuSeparator(),
                     Item(kCmdGoToStart, "Go To Start\tHome"),
                     Item(kCmdRewind, "Rewind\tF7"),
                     Item(kCmdFastForward, "Fast Forward\tF8"),
                     Item(kCmdGoToEnd, "Go To End\tEnd"),
                     MenuSeparator(),
                     Item(kCmdInsertMode, "&Insert Mode\tIns"),
                 }},
        MenuItem{0,
                 "&Settings",
                 ui::kMenuNoFlags,
                 {
                     Item(kCmdHardwareSettings, "Hardware Settings..."),
                     Item(kCmdRecipientSettings, "Recipient Send Settings..."),
                     Item(kCmdUserSettings, "User Settings..."),
                     MenuSeparator(),
                     Item(kCmdLogOn, "Log On As Other User..."),
                 }},
        MenuItem{0,
                 "&Help",
                 ui::kMenuNoFlags,
                 {
                     Item(kCmdHelpContents, "&Help Contents\tF1"),
                     MenuItem{0, "&Internet Resources", ui::kMenuNoFlags, WebLinkItems()},
                     MenuSeparator(),
                     Item(kCmdAbout, "&About..."),
                 }},
    };
}

ui::MenuTemplate ListPopupMenuTemplate() {
    return DictationItems();
}

ui::MenuTemplate WebLinksMenuTemplate() {
    return WebLinkItems();
}

const ui::DialogTemplate& MainWindowTemplate() {
    static const ui::DialogTemplate dialogTemplate{
        .id = kMainWindowTemplateId,
        .caption = "Orvane",
        .rect = {0, 0, 272, 158},
        // The program's main window: a normal window the author may make larger, where the
        // list and the notes take the room and the controls below keep to the bottom edge.
        .style = ui::kDialogCentered | ui::kDialogMinimizeBox | ui::kDialogTopLevel |
                 ui::kDialogResizable,
        .fontFace = "Verdana",
        .fontPoints = 9,
        .margin = 3,
        .menu = MainMenuTemplate(),
        .controls =
            {
                {.kind = ControlKind::kPushButton,
                 .id = kNewButtonId,
                 .rect = {0, 2, 40, 12},
                 .style = kBitmapPush},
                {.kind = ControlKind::kPushButton,
                 .id = kSendButtonId,
                 .rect = {40, 2, 40, 12},
                 .style = kBitmapPush},
                {.kind = ControlKind::kStatic,
                 .id = kLoggedOnId,
                 .rect = {80, 4, 192, 8},
                 .style = ui::kAlignRight | ui::kEndEllipsis,
                 .resize = kWider},
                {.kind = ControlKind::kListView,
                 .id = kDictationListId,
                 .rect = {0, 15, 272, 60},
                 .style = ui::kEditLabels | ui::kSortAscending,
                 .resize = kListRoom},
                {.kind = ControlKind::kStatic,
                 .id = kNotesLabelId,
                 .rect = {0, 76, 164, 8},
                 .text = " Dictation &Notes",
                 .resize = kBelowList},
                {.kind = ControlKind::kMultiLineEdit,
                 .id = kNotesEditId,
                 .rect = {0, 86, 272, 20},
                 .style = ui::kWantReturn | ui::kVScroll,
                 .resize = kNotesRoom},
                // Frames come before what they surround, so they lie beneath it.
                {.kind = ControlKind::kGroupBox,
                 .id = kControlFrameId,
                 .rect = {0, 109, 234, 34},
                 .text = " Control",
                 .resize = kBottomWider},
                {.kind = ControlKind::kGroupBox,
                 .rect = {236, 109, 36, 34},
                 .text = " Dock",
                 .resize = kBottomRight},
                {.kind = ControlKind::kFrame,
                 .id = kInfoFrameId,
                 .rect = {0, 145, 212, 12},
                 .resize = kBottomWider},
                {.kind = ControlKind::kCustom,
                 .id = kLevelMeterId,
                 .rect = {36, 111, 64, 8},
                 .className = ui::LDBDisplay::kClassName,
                 .resize = kBottom},
                {.kind = ControlKind::kHScrollBar,
                 .id = kPositionBarId,
                 .rect = {101, 111, 65, 8},
                 .resize = kBottomWider},
                {.kind = ControlKind::kStatic,
                 .id = kPositionTextId,
                 .rect = {166, 110, 66, 9},
                 .style = ui::kAlignRight,
                 .resize = kBottomRight},
                {.kind = ControlKind::kCheckBox,
                 .id = kPlayButtonId,
                 .rect = {2, 120, 32, 20},
                 .style = kBitmapCheck,
                 .resize = kBottom},
                {.kind = ControlKind::kCheckBox,
                 .id = kRecordButtonId,
                 .rect = {35, 120, 32, 20},
                 .style = kBitmapCheck,
                 .resize = kBottom},
                {.kind = ControlKind::kPushButton,
                 .id = kStopButtonId,
                 .rect = {68, 120, 32, 20},
                 .style = kBitmapPush,
                 .resize = kBottom},
                {.kind = ControlKind::kPushButton,
                 .id = kGoToStartButtonId,
                 .rect = {101, 120, 32, 20},
                 .style = kBitmapPush,
                 .resize = kBottom},
                {.kind = ControlKind::kPushButton,
                 .id = kRewindButtonId,
                 .rect = {134, 120, 32, 20},
                 .style = kBitmapPush,
                 .resize = kBottom},
                {.kind = ControlKind::kPushButton,
                 .id = kFastForwardButtonId,
                 .rect = {167, 120, 32, 20},
                 .style = kBitmapPush,
                 .resize = kBottom},
                {.kind = ControlKind::kPushButton,
                 .id = kGoToEndButtonId,
                 .rect = {200, 120, 32, 20},
                 .style = kBitmapPush,
                 .resize = kBottom},
                {.kind = ControlKind::kCheckBox,
                 .id = kDockButtonId,
                 .rect = {238, 120, 32, 20},
                 .style = kBitmapCheck,
                 .resize = kBottomRight},
                {.kind = ControlKind::kStatic,
                 .id = kInfoLineId,
                 .rect = {2, 147, 210, 8},
                 .style = ui::kNotify | ui::kEndEllipsis,
                 .resize = kBottomWider},
                {.kind = ControlKind::kProgressBar,
                 .id = kProgressBarId,
                 .rect = {214, 145, 58, 12},
                 .resize = kBottomRight},
            },
    };
    return dialogTemplate;
}

}  // namespace app
