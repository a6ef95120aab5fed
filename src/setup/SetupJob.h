#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Registry.h"
#include "setup/DesktopEntries.h"
#include "ui/LProgressDialog.h"

class QWidget;

namespace setup {

// Where a setup run reads and writes, and how it starts programs; ForThisAccount gives the
// real ones, tests give their own.
struct SetupContext {
    std::string programFile;    // this program's own file: the installer or the uninstaller
    std::string installFolder;  // ending in "/"
    platform::Registry registry;
    DesktopPlaces places;
    std::string temporaryFolder;  // where the uninstaller copies itself to restart, no "/"
    bool startedWithArgument = false;
    // Starts `program` with `arguments` in `folder`, not waiting for it; false when it could
    // not be started.
    std::function<bool(const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& folder)>
        startProgram;

    static SetupContext ForThisAccount(std::string programFile, bool startedWithArgument);
};

// The installer's and the uninstaller's job under the progress window titled "Installing
// Orvane v 3.00". Messages go through the dialog seam (ModalDialogs.h). Main thread.
class SetupJob final : public ui::LProgressDialog {
  public:
    enum class Role { kInstall, kUninstall };

    SetupJob(Role role, SetupContext context);

    uint32_t DoWork() override;

    // Licence, the first user's folders, the files with their checksum, then the menu entries,
    // the desktop launcher, the uninstaller and the first start of the installed program with
    // "/install". True when installed.
    bool InstallJob();
    // Without an argument: restarts from a copy in the temporary folder with "/uninstall".
    // With one: asks, then removes the entries, the uninstall key and the files of the
    // installation (user folders stay). True when it did what it was started for.
    bool UninstallJob();

    // The folder the uninstaller's temporary copy lives in: the copy and the folder are removed
    // once the copy has finished. Its name starts with this.
    static constexpr const char* kTemporaryCopyPrefix = "orvane-uninstall-";

  private:
    void FinishInstallation();
    bool RestartFromTemporaryCopy();
    void ShowInstallError(std::string_view text);

    Role m_role;
    SetupContext m_context;
};

// Removes the uninstaller's temporary copy `programFile` and its folder, when it is one (a
// file in a folder named kTemporaryCopyPrefix… in `temporaryFolder`); anything else stays.
void RemoveTemporaryCopy(const std::string& programFile, const std::string& temporaryFolder);

}  // namespace setup
