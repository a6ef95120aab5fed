#include "app/MailTestRunner.h"

namespace app {
namespace {

constexpr uint32_t kTestEndedMessage = 0x0402;
// Every wait of the mail dialogue looks at the stop request this often, so a stop asked on
// closing the window normally ends the run well within this.
constexpr int kStopWaitMs = 1000;

}  // namespace

MailTestRunner& MailTestRunner::Instance() {
    static MailTestRunner runner;
    return runner;
}

MailTestRunner::MailTestRunner() : m_endpoint(platform::MainDispatcher().Register(this)) {
    m_worker.SetNotify(&platform::MainDispatcher(), m_endpoint, kTestEndedMessage);
}

MailTestRunner::~MailTestRunner() {
    m_done = nullptr;
    (void)m_worker.Stop(0);
    platform::MainDispatcher().Unregister(m_endpoint);
}

bool MailTestRunner::Start(send::MailMessage message, send::SmtpOptions options, Done done) {
    if (m_done) return false;
    m_run = m_worker.Start(std::move(message), std::move(options));
    if (m_run == 0) return false;
    m_done = std::move(done);
    return true;
}

void MailTestRunner::Cancel() {
    m_done = nullptr;
    (void)m_worker.Stop(kStopWaitMs);
}

void MailTestRunner::HandleMessage(const platform::Message& message) {
    if (message.message != kTestEndedMessage || !m_done) return;
    // A notice of a run given up on may arrive while a later one is going.
    const std::optional<send::MailTestWorker::Outcome> outcome = m_worker.TakeOutcome(m_run);
    if (!outcome) return;
    const Done done = std::move(m_done);
    m_done = nullptr;
    done(*outcome);
}

}  // namespace app
