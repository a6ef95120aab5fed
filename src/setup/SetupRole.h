#pragma once

#include <string>

namespace setup {

enum class SetupRoleKind { kInstaller, kUninstaller };

// The installer's or the uninstaller's run, once a running copy of the program has been asked
// to close: the install folder is made and recorded as the machine's program and data folder,
// and the job runs under its progress window. `programFile` is this program's own file;
// `startedWithArgument` whether any command-line argument was given. The uninstaller's
// temporary copy removes itself when it has finished. Main thread, with a QApplication.
void RunSetupRole(SetupRoleKind role, const std::string& programFile, bool startedWithArgument);

}  // namespace setup
