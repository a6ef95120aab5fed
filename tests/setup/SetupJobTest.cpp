#include "setup/SetupJob.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "InstallerFiles.h"
#include "platform/Registry.h"
#include "setup/DesktopEntries.h"
#include "setup/InstallFolder.h"
#include "setup/LicenceTermsDialog.h"
#include "setup/SetupTexts.h"
#include "store/SettingsKeys.h"
#include "support/RunProgram.h"
#include "ui/DialogMessages.h"
#include "ui/DialogWindow.h"
#include "ui/ScopedDialogHost.h"
#include "ui/ScriptedDialogHost.h"

namespace {

namespace fs = std::filesystem;
using platform::RegistryScope;
using setup::SetupJob;
using testing_support::ReadFile;
using testing_support::TestFolder;
using testing_support::WriteFile;
using ModalRun = ui::ScriptedDialogHost::ModalRun;

std::string Marker(uint32_t value) {
    std::string bytes;
    setup::AppendLittleEndian32(bytes, value);
    return bytes;
}

bool Executable(const std::string& path) {
    return ::access(path.c_str(), X_OK) == 0 && fs::is_regular_file(path);
}

// An account in a temporary folder: its home with a desktop folder, its settings, the
// temporary folder, and a dialog host that answers the windows the jobs open. Programs the
// jobs start are written down instead.
class SetupJobTest : public ::testing::Test {
  protected:
    struct Start {
        std::string program;
        std::vector<std::string> arguments;
        std::string folder;
    };

    SetupJobTest() {
        fs::create_directories(places.desktop);
        fs::create_directories(temporary);
        fs::create_directories(install);
        fs::create_directories(folder.Path("Downloads"));
        testing_support::PackInstallerFile(folder, installer, contents);
    }

    setup::SetupContext Context(const std::string& programFile, bool withArgument) {
        return setup::SetupContext{
            programFile,
            install,
            registry,
            places,
            temporary,
            withArgument,
            [this](const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& where) {
                started.push_back({program, arguments, where});
                return true;
            }};
    }

    // Runs the installer from `file`, agreeing to the licence terms or not.
    bool Install(const std::string& file, bool agree = true) {
        host.AnswerModalRun([agree](ModalRun& run) {
            EXPECT_EQ(run.dialog->GetControlText(setup::LicenceTermsDialog::kTermsId),
                      setup::LicenceTermsDialog::Terms().substr(0, 259));
            run.dialog->WindowObject()->SendCommand(agree ? ui::kIdOk : ui::kIdCancel,
                                                    ui::kButtonClicked);
        });
        SetupJob job(SetupJob::Role::kInstall, Context(file, false));
        return job.Run(nullptr) != 0;
    }
    bool Uninstall(const std::string& programFile, bool withArgument) {
        SetupJob job(SetupJob::Role::kUninstall, Context(programFile, withArgument));
        return job.Run(nullptr) != 0;
    }

    std::string Entry(std::string_view name) const {
        return places.applications + std::string(name);
    }
    std::string Launcher() const { return places.desktop + "orvane.desktop"; }
    bool Registered() const {
        return registry.KeyExists(RegistryScope::kMachine, setup::kUninstallKey);
    }

    TestFolder folder;
    std::string install = folder.Path("home/.local/share/orvane/");
    std::string temporary = folder.Path("tmp");
    std::string installer = folder.Path("Downloads/orvane-setup");
    std::vector<std::string> contents = testing_support::SmallInstallation();
    platform::Registry registry{{folder.Path("home/.config/orvane/machine.ini"),
                                 folder.Path("etc/machine.ini"),
                                 folder.Path("home/.config/orvane/account.ini")}};
    setup::DesktopPlaces places{folder.Path("home/.local/share/applications/"),
                                folder.Path("home/Desktop/")};
    ui::ScriptedDialogHost host;
    ui::ScopedDialogHost scopedHost{host};
    std::vector<Start> started;
};

TEST_F(SetupJobTest, InstallsFilesEntriesUninstallerAndStartsTheProgram) {
    ASSERT_TRUE(Install(installer));
    ASSERT_EQ(host.ModalRuns().size(), 1u);
    EXPECT_EQ(host.ModalRuns()[0].caption, "Orvane Licence Terms");
    EXPECT_TRUE(host.MessageBoxes().empty());

    // The program ends in marker 0; its copy, the uninstaller, in the uninstaller's marker.
    EXPECT_EQ(ReadFile(install + "orvane"), contents[0] + Marker(0));
    EXPECT_EQ(ReadFile(install + "uninst"), contents[0] + Marker(setup::kUninstallerMarker));
    EXPECT_TRUE(Executable(install + "orvane"));
    EXPECT_TRUE(Executable(install + "uninst"));
    EXPECT_EQ(ReadFile(install + "orvane.html"), contents[1]);
    EXPECT_EQ(ReadFile(install + "Intro1.wav"), contents[2]);
    EXPECT_FALSE(fs::exists(install + "Intro2.wav"));  // its entry was empty
    EXPECT_NE(ReadFile(install + "orvane.svg").find("<svg"), std::string::npos);
    EXPECT_TRUE(fs::is_directory(install + "00000000/Current"));
    EXPECT_TRUE(fs::is_directory(install + "00000000/Sent"));

    EXPECT_EQ(registry.ReadString(RegistryScope::kMachine, setup::kUninstallKey, "DisplayName"),
              "Orvane Uninstall");
    EXPECT_EQ(registry.ReadString(RegistryScope::kMachine, setup::kUninstallKey, "UninstallString"),
              install + "uninst");

    for (const std::string& entry :
         {Entry("orvane.desktop"), Entry("orvane-manual.desktop"), Launcher()}) {
        SCOPED_TRACE(entry);
        const std::string text = ReadFile(entry);
        EXPECT_NE(text.find("Exec="), std::string::npos);
        EXPECT_NE(text.find(install), std::string::npos);
        if (::access("/usr/bin/desktop-file-validate", X_OK) == 0) {
            std::string report;
            EXPECT_EQ(
                testing_support::RunProgram({"/usr/bin/desktop-file-validate", entry}, &report), 0);
            EXPECT_EQ(report, "");
        }
    }
    EXPECT_NE(ReadFile(Entry("orvane.desktop")).find("Exec=\"" + install + "orvane\"\n"),
              std::string::npos);
    EXPECT_NE(ReadFile(Entry("orvane.desktop")).find("Exec=\"" + install + "uninst\"\n"),
              std::string::npos);  // the entry's "Uninstall Orvane" action
    EXPECT_NE(ReadFile(Entry("orvane-manual.desktop")).find("orvane.html"), std::string::npos);
    EXPECT_TRUE(Executable(Launcher()));  // desktops run only launchers marked executable

    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(started[0].program, install + "orvane");
    EXPECT_EQ(started[0].arguments, std::vector<std::string>{"/install"});
    EXPECT_EQ(started[0].folder, install);
}

TEST_F(SetupJobTest, DeclinedLicenceInstallsNothing) {
    EXPECT_FALSE(Install(installer, false));
    EXPECT_TRUE(fs::is_empty(install));
    EXPECT_FALSE(Registered());
    EXPECT_FALSE(fs::exists(Entry("orvane.desktop")));
    EXPECT_TRUE(started.empty());
}

TEST_F(SetupJobTest, DamagedOrUnwritableInstallationsSayWhyAndRegisterNothing) {
    ASSERT_TRUE(Install(installer));
    // The earlier installation stays whole; a fresh account would get nothing at all.
    fs::remove(Entry("orvane.desktop"));
    fs::remove(Launcher());
    (void)registry.DeleteKey(RegistryScope::kMachine, setup::kUninstallKey);
    const std::string before = ReadFile(install + "orvane");
    started.clear();

    std::string changed = ReadFile(installer);
    changed[7000] = static_cast<char>(changed[7000] + 1);
    WriteFile(folder.Path("changed-setup"), changed);
    EXPECT_FALSE(Install(folder.Path("changed-setup")));
    ASSERT_EQ(host.MessageBoxes().size(), 1u);
    EXPECT_EQ(host.MessageBoxes()[0].text, setup::kInstallErrorText);
    EXPECT_EQ(host.MessageBoxes()[0].title, "Install Error");
    EXPECT_EQ(host.MessageBoxes()[0].style, ui::kMbOk | ui::kMbIconExclamation);

    const std::string bytes = ReadFile(installer);
    WriteFile(folder.Path("cut-setup"), bytes.substr(0, bytes.size() - 10));
    EXPECT_FALSE(Install(folder.Path("cut-setup")));
    ASSERT_EQ(host.MessageBoxes().size(), 2u);
    EXPECT_EQ(host.MessageBoxes()[1].text, setup::kInstallErrorText);

    EXPECT_EQ(ReadFile(install + "orvane"), before);
    EXPECT_FALSE(Registered());
    EXPECT_FALSE(fs::exists(Entry("orvane.desktop")));
    EXPECT_FALSE(fs::exists(Launcher()));
    EXPECT_TRUE(started.empty());

    // A folder that cannot be written: the message names it and the cause.
    install = folder.Path("home/file/orvane/");
    WriteFile(folder.Path("home/file"), "not a folder");
    EXPECT_FALSE(Install(installer));
    ASSERT_EQ(host.MessageBoxes().size(), 3u);
    EXPECT_EQ(host.MessageBoxes()[2].title, "Install Error");
    EXPECT_NE(host.MessageBoxes()[2].text.find(folder.Path("home/file/orvane") +
                                               " could not be written (Not a directory)"),
              std::string::npos);
    EXPECT_FALSE(Registered());
    EXPECT_TRUE(started.empty());
}

TEST_F(SetupJobTest, SecondInstallReplacesFilesAndKeepsTheUninstallEntry) {
    ASSERT_TRUE(Install(installer));
    ASSERT_TRUE(registry.WriteString(RegistryScope::kMachine, setup::kUninstallKey, "DisplayName",
                                     "Named by the first"));
    const auto second = testing_support::SmallInstallation("second");
    testing_support::PackInstallerFile(folder, folder.Path("second-setup"), second);
    ASSERT_TRUE(Install(folder.Path("second-setup")));
    EXPECT_EQ(ReadFile(install + "orvane"), second[0] + Marker(0));
    EXPECT_EQ(ReadFile(install + "uninst"), second[0] + Marker(setup::kUninstallerMarker));
    EXPECT_EQ(ReadFile(install + "orvane.html"), second[1]);
    EXPECT_EQ(registry.ReadString(RegistryScope::kMachine, setup::kUninstallKey, "DisplayName"),
              "Named by the first");
    EXPECT_EQ(started.size(), 2u);
    // No staged file is left behind.
    for (const auto& entry : fs::directory_iterator(install))
        EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
}

TEST_F(SetupJobTest, UninstallerRestartsFromATemporaryCopyThatGoesAfterwards) {
    ASSERT_TRUE(Install(installer));
    started.clear();
    ASSERT_TRUE(Uninstall(install + "uninst", false));
    ASSERT_EQ(started.size(), 1u);
    const std::string copy = started[0].program;
    EXPECT_EQ(fs::path(copy).filename(), "uninst");
    EXPECT_EQ(fs::path(copy).parent_path().parent_path(), fs::path(temporary));
    EXPECT_EQ(started[0].arguments, std::vector<std::string>{"/uninstall"});
    EXPECT_EQ(ReadFile(copy), ReadFile(install + "uninst"));
    EXPECT_TRUE(Executable(copy));
    EXPECT_TRUE(host.MessageBoxes().empty());  // only the copy asks and removes
    EXPECT_TRUE(fs::exists(install + "orvane"));

    // Only a copy in a folder of its own in the temporary folder removes itself.
    setup::RemoveTemporaryCopy(install + "uninst", temporary);
    EXPECT_TRUE(fs::exists(install + "uninst"));
    setup::RemoveTemporaryCopy(copy, temporary);
    EXPECT_FALSE(fs::exists(fs::path(copy).parent_path()));
}

TEST_F(SetupJobTest, UninstallRemovesWhatTheInstallationMadeAndKeepsUserFolders) {
    ASSERT_TRUE(Install(installer));
    ASSERT_TRUE(setup::RecordInstallFolder(registry, install));
    WriteFile(install + "00000000/Current/00000001.wav", "a dictation");
    WriteFile(install + "settings.ini", "[settings]\n");
    WriteFile(Entry("other.desktop"), "[Desktop Entry]\nName=Other\n");
    WriteFile(places.desktop + "notes.txt", "the user's own");

    host.AnswerMessageBox(ui::kResultNo);
    EXPECT_FALSE(Uninstall(folder.Path("tmp/copy/uninst"), true));
    ASSERT_EQ(host.MessageBoxes().size(), 1u);
    EXPECT_EQ(host.MessageBoxes()[0].text,
              "Are you sure you want to remove Orvane from this computer?");
    EXPECT_EQ(host.MessageBoxes()[0].title, "Uninstall Orvane");
    EXPECT_EQ(host.MessageBoxes()[0].style, ui::kMbYesNo | ui::kMbIconStop);
    EXPECT_TRUE(fs::exists(install + "orvane"));
    EXPECT_TRUE(fs::exists(Launcher()));
    EXPECT_TRUE(Registered());

    host.AnswerMessageBox(ui::kResultYes);
    EXPECT_TRUE(Uninstall(folder.Path("tmp/copy/uninst"), true));
    // The user's folder with its dictation stays, and so does the folder holding it.
    std::vector<std::string> left;
    for (const auto& entry : fs::recursive_directory_iterator(install))
        if (!entry.is_directory()) left.push_back(entry.path().string());
    EXPECT_EQ(left, std::vector<std::string>{install + "00000000/Current/00000001.wav"});
    EXPECT_FALSE(Registered());
    EXPECT_FALSE(fs::exists(Entry("orvane.desktop")));
    EXPECT_FALSE(fs::exists(Entry("orvane-manual.desktop")));
    EXPECT_FALSE(fs::exists(Launcher()));
    EXPECT_TRUE(fs::exists(Entry("other.desktop")));
    EXPECT_TRUE(fs::exists(places.desktop + "notes.txt"));
    EXPECT_EQ(setup::RecordedFolder(registry, store::registry_keys::kDataFiles), install);

    // Without user folders the install folder goes too; entries that are not its own stay.
    ASSERT_TRUE(Install(installer));
    fs::remove_all(install + "00000000");
    WriteFile(Launcher(), "[Desktop Entry]\nName=Made by the user\n");
    host.AnswerMessageBox(ui::kResultYes);
    EXPECT_TRUE(Uninstall(folder.Path("tmp/copy/uninst"), true));
    EXPECT_FALSE(fs::exists(install));
    EXPECT_EQ(ReadFile(Launcher()), "[Desktop Entry]\nName=Made by the user\n");
}

}  // namespace
