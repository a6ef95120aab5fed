#include <CLI/App.hpp>
#include <CLI/Validators.hpp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "ToolCommands.h"
#include "send/SendQueue.h"
#include "send/UserRecipients.h"
#include "store/DictationFiles.h"
#include "store/Installation.h"

namespace tool {

namespace {

struct SendArgs {
    int32_t number = 0;
    int32_t recipient = -1;
};

// Moves a dictation of the current user to its Sent folder and queues it for a recipient, as
// the program's Send does. The queue is worked off by the program or by run-queue.
int Send(const SendArgs& args) {
    const store::Installation installation =
        store::OpenInstallation(platform::Registry::ForThisAccount());
    const store::DictationPaths paths =
        store::DictationPathsIn(installation.user.currentFolder, args.number);
    if (!std::ifstream(paths.info)) {
        std::fprintf(stderr, "orvane-tool: the current user has no dictation %d\n", args.number);
        return kFailed;
    }
    const int32_t count = send::RecipientCount(installation);
    const int32_t recipient =
        args.recipient >= 0 ? args.recipient : send::DefaultRecipient(installation);
    if (recipient >= count) {
        std::fprintf(stderr,
                     count == 0 ? "orvane-tool: the current user has no Typist Recipients\n"
                                : "orvane-tool: the current user has no recipient %d\n",
                     recipient);
        return kFailed;
    }
    send::SendQueue queue(installation);
    const store::EnqueueResult queued =
        send::HandToSendQueue(installation, args.number, recipient, queue);
    switch (queued.kind) {
        case store::EnqueueResult::kQueued:
            std::printf("queued %.8d for recipient %d\n", args.number, recipient);
            return kOk;
        case store::EnqueueResult::kFull:
            std::fprintf(stderr, "orvane-tool: the send queue is full; %.8d stays in Current\n",
                         args.number);
            return kFailed;
        case store::EnqueueResult::kCannotWrite:
            std::fprintf(stderr,
                         "orvane-tool: cannot write the send queue (%s); %.8d stays in "
                         "Current\n",
                         std::strerror(queued.error), args.number);
            return kFailed;
    }
    return kFailed;
}

}  // namespace

CommandRun AddSendCommand(CLI::App& command) {
    auto args = std::make_shared<SendArgs>();
    command.add_option("N", args->number, "the current user's dictation number")
        ->required()
        ->check(CLI::PositiveNumber);
    command
        .add_option("--recipient", args->recipient,
                    "the current user's recipient number (default: the default recipient)")
        ->check(CLI::NonNegativeNumber);
    return [args] { return Send(*args); };
}

}  // namespace tool
