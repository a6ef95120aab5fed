#include "platform/ProgramFiles.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "support/TestFolder.h"

namespace {

using testing_support::TestFolder;
using testing_support::WriteFile;

TEST(ProgramFiles, FoundBesideTheProgramElseInShareOrvane) {
    TestFolder folder;
    std::filesystem::create_directories(folder.Path("usr/bin"));
    std::filesystem::create_directories(folder.Path("usr/share/orvane"));
    const std::string program = folder.Path("usr/bin/orvane");
    WriteFile(folder.Path("usr/share/orvane/orvane.html"), "shared");
    WriteFile(folder.Path("usr/share/orvane/Intro1.wav"), "shared");
    WriteFile(folder.Path("usr/bin/Intro1.wav"), "beside");
    EXPECT_EQ(platform::ProgramFilePath("orvane.html", program),
              folder.Path("usr/share/orvane/orvane.html"));
    EXPECT_EQ(platform::ProgramFilePath("Intro1.wav", program), folder.Path("usr/bin/Intro1.wav"));
    // Found nowhere: the place beside the program, where an installation in one folder has it.
    EXPECT_EQ(platform::ProgramFilePath("Intro2.wav", program), folder.Path("usr/bin/Intro2.wav"));
    EXPECT_FALSE(platform::RunningProgramFile().empty());
}

}  // namespace
