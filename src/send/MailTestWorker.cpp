#include "send/MailTestWorker.h"

namespace send {

MailTestWorker::MailTestWorker() {
    CreateStopEvent();
}

MailTestWorker::~MailTestWorker() {
    // The run uses the members: wait for it however long it takes.
    EndThread();
}

uint64_t MailTestWorker::Start(MailMessage message, SmtpOptions options) {
    if (IsRunning()) return 0;
    options.transcript = nullptr;  // nobody reads the dialogue on the window's behalf
    uint64_t run = 0;
    {
        std::lock_guard lock(m_lock);
        run = ++m_lastRun;
        m_job = std::make_shared<const Job>(Job{run, std::move(message), std::move(options)});
    }
    return StartThread(0) ? run : 0;
}

std::optional<MailTestWorker::Outcome> MailTestWorker::TakeOutcome(uint64_t run) {
    std::lock_guard lock(m_lock);
    if (run == 0 || m_endedRun != run) return std::nullopt;
    m_endedRun = 0;
    return std::move(m_outcome);
}

void MailTestWorker::Run() {
    std::shared_ptr<const Job> job;
    {
        std::lock_guard lock(m_lock);
        job = m_job;
        m_outcome = {};
    }
    if (!job) return;
    const SendResult result = SendSmtpMail(ProgressSpan(*this, 0, 1), job->message, job->options);
    std::lock_guard lock(m_lock);
    m_outcome.result = result;
    if (result != SendResult::kFailed) m_outcome.error.clear();
    m_endedRun = job->run;
}

void MailTestWorker::OnEnd() {
    PostNotify();
}

void MailTestWorker::ReportError(std::string_view text) {
    std::lock_guard lock(m_lock);
    if (m_outcome.error.empty()) m_outcome.error.assign(text);
}

}  // namespace send
