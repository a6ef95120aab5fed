#pragma once

#include <functional>

class QUrl;

namespace app {

// Opens a file or web address with the desktop's handler for it (the web browser for the
// manual and the web links), through the desktop's own opener (xdg-open). `whenFailed` runs on
// the main thread, later, when no opener is installed or it reported that nothing could open
// the address; a handler that started is never waited for. Main thread only.
void OpenWithDesktop(const QUrl& address, std::function<void()> whenFailed);

}  // namespace app
