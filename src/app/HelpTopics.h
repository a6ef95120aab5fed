#pragma once

#include <functional>
#include <string>

class QWidget;

// The help manual: an HTML file "orvane.html" that comes with the program (ProgramFiles.h),
// with one anchor per topic ("#topic-108"), shown in the desktop's browser. Main thread only.
namespace app {

// Help topics the dialogs open.
inline constexpr int kHelpContents = 0;   // the manual from its start
inline constexpr int kHelpDevices = 101;  // the Settings sheet's Devices page
inline constexpr int kHelpDock = 103;
inline constexpr int kHelpRecipientProperties = 104;  // also Advanced Email Settings
inline constexpr int kHelpRecipientList = 105;
inline constexpr int kHelpHotKeys = 107;  // the Settings sheet's Keys page
inline constexpr int kHelpLogOn = 108;

// Opens the manual at `topic` (kHelpContents: at its start). When no browser can be started
// the author is told so, over `owner` (may be null), with the manual's file to open by hand.
void OpenHelpTopic(int topic, QWidget* owner = nullptr);

// The message shown then.
inline constexpr const char* kHelpNotOpenedTitle = "Orvane Help";
std::string HelpNotOpenedText();

// What OpenHelpTopic does instead of starting the browser, for tests; an empty function puts
// the browser back. Returns the one installed before.
using HelpOpener = std::function<void(int topic)>;
HelpOpener SetHelpOpener(HelpOpener opener);

}  // namespace app
