#include <CLI/App.hpp>
#include <algorithm>
#include <cstdio>

#include "ToolCommands.h"
#include "store/DictationList.h"
#include "store/Installation.h"

namespace tool {

namespace {

// The current user's dictations with the list's columns, sorted by name as the list shows them.
int List() {
    const store::Installation installation =
        store::OpenInstallation(platform::Registry::ForThisAccount());
    std::vector<store::DictationListing> rows =
        store::ListDictations(installation.user.currentFolder);
    std::stable_sort(rows.begin(), rows.end(),
                     [](const auto& a, const auto& b) { return a.name < b.name; });
    std::printf("%-8s  %-24s  %-8s  %-8s  %-6s  %-8s  %s\n", "Number", "Dictation", "Date", "Time",
                "Dur", "Priority", "Notes");
    for (const store::DictationListing& row : rows)
        std::printf("%.8d  %-24s  %-8s  %-8s  %-6s  %-8s  %s\n", row.number, row.name.c_str(),
                    row.dateText.c_str(), row.timeText.c_str(), row.lengthText.c_str(),
                    row.priority.c_str(), row.notesPreview.c_str());
    return kOk;
}

}  // namespace

CommandRun AddListCommand(CLI::App&) {
    return List;
}

}  // namespace tool
