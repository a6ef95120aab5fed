#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/WorkerThread.h"
#include "send/MailMessage.h"
#include "send/ProgressSpan.h"
#include "send/SendResult.h"
#include "send/SmtpClient.h"

namespace send {

// Sends one short test message through the program's own SMTP client on a thread of its own,
// so the window that asked stays responsive. The notify message (SetNotify) is posted when a
// run ends; its outcome is then taken with TakeOutcome. A stop (closing the window) cuts every
// wait of the dialogue short and the outcome is kStopped.
//
// Start, Stop and TakeOutcome belong to the owning (main) thread.
class MailTestWorker : public platform::WorkerThread, private SendServices {
  public:
    struct Outcome {
        SendResult result = SendResult::kStopped;
        std::string error;  // the dialogue's failure text; empty when sent or stopped
    };

    MailTestWorker();
    ~MailTestWorker() override;

    // Starts sending `message` with `options` and returns the run's number (from 1); 0 when
    // a run is still going, including one that an earlier Stop gave up waiting for.
    [[nodiscard]] uint64_t Start(MailMessage message, SmtpOptions options);
    // Asks the run to stop and waits up to the time-out; true when none is going afterwards.
    bool Stop(int timeoutMs) { return StopThread(timeoutMs); }
    // The outcome of run `run` once it has ended (once); nothing before that.
    std::optional<Outcome> TakeOutcome(uint64_t run);

  private:
    void Run() override;
    void OnEnd() override;

    bool StopRequested() const override { return WorkerThread::StopRequested(); }
    void SetProgress(double) override {}
    void ReportError(std::string_view text) override;

    struct Job {
        uint64_t run;
        MailMessage message;
        SmtpOptions options;
    };

    std::mutex m_lock;  // guards the members below
    // What the next run sends; a run holds its own reference, so a run given up on keeps
    // reading what it started with.
    std::shared_ptr<const Job> m_job;
    uint64_t m_lastRun = 0;
    uint64_t m_endedRun = 0;  // the run m_outcome belongs to
    Outcome m_outcome;
};

}  // namespace send
