#pragma once

#include <functional>

// The help manual: an HTML file "orvane.html" that comes with the program (ProgramFiles.h),
// with one anchor per topic ("#topic-108"), shown in the desktop's browser. Main thread only.
namespace app {

// Help topics the dialogs open.
inline constexpr int kHelpContents = 0;               // the manual from its start
inline constexpr int kHelpRecipientProperties = 104;  // also Advanced Email Settings
inline constexpr int kHelpRecipientList = 105;
inline constexpr int kHelpLogOn = 108;

// Opens the manual at `topic` (kHelpContents: at its start). Does nothing visible when no
// browser can be started.
void OpenHelpTopic(int topic);

// What OpenHelpTopic does instead of starting the browser, for tests; an empty function puts
// the browser back. Returns the one installed before.
using HelpOpener = std::function<void(int topic)>;
HelpOpener SetHelpOpener(HelpOpener opener);

}  // namespace app
