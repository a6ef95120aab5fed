#include <CLI/App.hpp>
#include <cstdio>

#include "ToolCommands.h"
#include "send/SendQueue.h"
#include "store/Installation.h"

namespace tool {

namespace {

// The send queue's entries as the file stores them, head first.
int ShowQueue() {
    const store::Installation installation =
        store::OpenInstallation(platform::Registry::ForThisAccount());
    send::SendQueue queue(installation);
    const std::vector<send::QueueEntry> entries = queue.Entries();
    std::printf("%zu queued (%s)\n", entries.size(), queue.File().c_str());
    for (size_t i = 0; i < entries.size(); ++i) {
        std::printf("%zu  user %u  %s  to %s\n", i, entries[i].userNumber,
                    entries[i].audioFile.c_str(), entries[i].recipientFile.c_str());
    }
    return kOk;
}

}  // namespace

CommandRun AddQueueCommand(CLI::App&) {
    return ShowQueue;
}

}  // namespace tool
