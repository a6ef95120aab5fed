#include "app/StartupRole.h"

#include <gtest/gtest.h>

#include "support/TestFolder.h"

namespace {

using app::StartupRole;
using testing_support::TestFolder;
using testing_support::WriteFile;

std::string WithMarker(uint32_t marker) {
    std::string bytes = "program body";
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((marker >> (8 * i)) & 0xFF);
    return bytes;
}

TEST(StartupRole, ChosenFromNameAndEndMarker) {
    struct Case {
        const char* name;
        std::string content;
        StartupRole role;
    };
    const Case cases[] = {
        {"mysetup.exe", WithMarker(app::kInstallerMarker), StartupRole::kInstaller},
        {"mysetup.exe", WithMarker(0x12345678), StartupRole::kInstallError},
        {"orvane-setup", WithMarker(app::kUninstallerMarker), StartupRole::kInstallError},
        {"SetUp", "abc", StartupRole::kInstallError},  // too short for a marker
        {"uninst", WithMarker(app::kUninstallerMarker), StartupRole::kUninstaller},
        {"orvane", WithMarker(app::kInstallerMarker), StartupRole::kInstaller},
        {"orvane", WithMarker(0), StartupRole::kDictationProgram},
        {"orvane.setup", WithMarker(0), StartupRole::kDictationProgram},  // not the extension
    };
    TestFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = folder.Path(std::to_string(&c - cases));
        std::filesystem::create_directory(dir);
        const std::string path = dir + "/" + c.name;
        WriteFile(path, c.content);
        EXPECT_EQ(app::ChooseStartupRole(path), c.role);
    }
}

TEST(StartupRole, UnreadableProgramFileHasMarkerZero) {
    EXPECT_EQ(app::ReadSetupMarker("/nonexistent/orvane"), 0u);
    EXPECT_EQ(app::ChooseStartupRole("/nonexistent/orvane-setup"), StartupRole::kInstallError);
    EXPECT_EQ(app::ChooseStartupRole("/nonexistent/orvane"), StartupRole::kDictationProgram);
}

}  // namespace
