// orvane-pack OUTPUT PROGRAM FILE...: builds an installer file from the program image and the
// other files of the installation, in the order of the program's entry table.
#include <cstdio>
#include <string>
#include <vector>

#include "setup/PackInstaller.h"
#include "setup/PayloadLayout.h"

int main(int argc, char** argv) {
    const auto entries = setup::InstallEntries();
    if (argc != static_cast<int>(entries.size()) + 2) {
        std::fprintf(stderr, "usage: orvane-pack OUTPUT");
        for (const setup::InstallEntry& entry : entries)
            std::fprintf(stderr, " %.*s", static_cast<int>(entry.fileName.size()),
                         entry.fileName.data());
        std::fprintf(stderr,
                     "\n  (the first is the program image; an empty file gives an "
                     "entry of size 0)\n");
        return 2;
    }
    const std::vector<std::string> files(argv + 2, argv + argc);
    const std::string error = setup::PackInstaller(argv[1], files);
    if (!error.empty()) {
        std::fprintf(stderr, "orvane-pack: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
