#include <CLI/App.hpp>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <thread>

#include "ToolCommands.h"
#include "send/InstallationSender.h"
#include "send/SendWorker.h"
#include "store/Installation.h"

namespace tool {

namespace {

volatile std::sig_atomic_t g_interrupted = 0;

// Works the send queue off as the program's background worker does, printing each entry's
// outcome and the worker's errors. Succeeds only when every entry was sent. Ctrl+C or a
// termination request stops the worker as closing the window does: the entry being prepared
// stays queued and its partial files are removed.
int RunQueue() {
    const store::Installation installation =
        store::OpenInstallation(platform::Registry::ForThisAccount());
    send::SendQueue queue(installation);
    const std::unique_ptr<send::RecipientSender> sender =
        send::CreateInstallationSender(installation);
    send::SendWorker worker(queue, *sender);
    queue.SetErrorCallback([&worker](std::string_view text) { worker.ReportError(text); });

    std::mutex outputLock;
    int unsent = 0;
    worker.SetOutcomeCallback([&](const send::QueueEntry& entry, send::SendResult result) {
        std::lock_guard lock(outputLock);
        const std::string error = worker.TakeError();
        switch (result) {
            case send::SendResult::kSent:
                std::printf("sent %s\n", entry.audioFile.c_str());
                break;
            case send::SendResult::kStopped:
                ++unsent;
                std::printf("stopped %s (it stays queued)\n", entry.audioFile.c_str());
                break;
            case send::SendResult::kFailed:
                ++unsent;
                std::printf("failed %s\n", entry.audioFile.c_str());
                break;
        }
        if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
        std::fflush(stdout);
    });

    const int queued = queue.Count();
    std::printf("%d queued\n", queued);
    std::signal(SIGINT, [](int) { g_interrupted = 1; });
    std::signal(SIGTERM, [](int) { g_interrupted = 1; });
    worker.Start();
    int shown = -1;
    while (worker.IsRunning() && !g_interrupted) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const int percent = static_cast<int>(worker.Progress() * 100.0);
        if (percent / 10 != shown / 10 && percent > 0) {
            std::lock_guard lock(outputLock);
            std::printf("progress %d%%\n", percent);
            std::fflush(stdout);
            shown = percent;
        }
    }
    if (!worker.Stop(5000)) std::fprintf(stderr, "The send worker did not stop in time.\n");
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    if (g_interrupted) std::printf("interrupted: %d stay queued\n", queue.Count());
    const std::string error = worker.TakeError();
    if (!error.empty()) std::fprintf(stderr, "%s\n", error.c_str());
    // Entries the worker could not take off the queue count as not sent.
    return unsent == 0 && queue.Count() == 0 ? kOk : kFailed;
}

}  // namespace

CommandRun AddRunQueueCommand(CLI::App&) {
    return RunQueue;
}

}  // namespace tool
