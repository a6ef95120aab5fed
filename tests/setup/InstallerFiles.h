#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "setup/PackInstaller.h"
#include "setup/PayloadLayout.h"
#include "support/TestFolder.h"

namespace testing_support {

// The contents of a small installation, one per entry of the table: a stand-in program image
// first, then the manual and the narrations (the second narration empty: an entry of size 0).
inline std::vector<std::string> SmallInstallation(const std::string& flavour = "first") {
    std::vector<std::string> contents;
    std::string image = "#!/bin/sh\n# program image (" + flavour + ")\n";
    for (int i = 0; i < 9000; ++i) image += static_cast<char>(i * 7 + flavour.size());
    contents.push_back(image);  // spans several pieces of the copy
    contents.push_back("<html>manual " + flavour + "</html>\n");
    for (size_t i = 2; i < setup::InstallEntries().size(); ++i)
        contents.push_back(i == 3 ? std::string()
                                  : "RIFF narration " + std::to_string(i) + flavour);
    return contents;
}

// Packs the contents into an installer file at `path` with the real packer.
inline void PackInstallerFile(const TestFolder& folder, const std::string& path,
                              const std::vector<std::string>& contents) {
    std::vector<std::string> files;
    for (size_t i = 0; i < contents.size(); ++i) {
        files.push_back(folder.Path("entry" + std::to_string(i)));
        WriteFile(files.back(), contents[i]);
    }
    ASSERT_EQ(setup::PackInstaller(path, files), "");
}

}  // namespace testing_support
