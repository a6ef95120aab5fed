#pragma once

#include <cstdint>
#include <functional>

#include "platform/Dispatcher.h"
#include "send/MailTestWorker.h"

namespace app {

// Sends the test messages of the e-mail settings window, one at a time, on a worker thread
// that lives as long as the program: a window that closes while a test is under way asks it to
// stop and goes at once, even when a name lookup cannot be cut short. When a test ends, the
// callback given to Start runs on the main thread (from the main dispatcher's pump), unless
// Cancel came first. Main thread only.
class MailTestRunner final : private platform::MessageEndpoint {
  public:
    using Done = std::function<void(const send::MailTestWorker::Outcome&)>;

    static MailTestRunner& Instance();

    // False when a test is still going (one given up on included).
    [[nodiscard]] bool Start(send::MailMessage message, send::SmtpOptions options, Done done);
    // Forgets the callback, asks the test to stop and waits briefly for it.
    void Cancel();
    bool Busy() const { return static_cast<bool>(m_done); }

  private:
    MailTestRunner();
    ~MailTestRunner() override;

    void HandleMessage(const platform::Message& message) override;

    platform::EndpointId m_endpoint;
    send::MailTestWorker m_worker;
    uint64_t m_run = 0;  // the test whose end is awaited
    Done m_done;
};

}  // namespace app
