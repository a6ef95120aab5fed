#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/WorkerThread.h"
#include "send/ProgressSpan.h"
#include "send/SendQueue.h"
#include "send/SendResult.h"

namespace send {

// Prepares and delivers one queued dictation; the worker around it takes the entries from the
// queue, keeps the progress and records each outcome.
class DictationSender {
  public:
    virtual ~DictationSender() = default;
    [[nodiscard]] virtual SendResult Send(const QueueEntry& entry, const ItemProgress& item) = 0;
};

// The background send worker: one thread that works the queue off from its head, one entry at
// a time, until the queue is empty or it is asked to stop. A stopped entry stays at the head
// and is sent again from the beginning at the next start; a sent or failed one is removed and
// its dictation's "sendstatus" becomes "Sent" or "Send Failed".
//
// Start, Stop and TakeError belong to the owning (main) thread; the services are called on the
// worker's thread by the steps. Progress notices go to the endpoint set with SetNotify when the
// worker starts, ends, and moves the progress by more than 0.04.
class SendWorker : public platform::WorkerThread, public SendServices {
  public:
    // Both must outlive the worker.
    SendWorker(SendQueue& queue, DictationSender& sender);
    ~SendWorker() override;

    // Starts the thread at the lowest priority unless it runs already.
    void Start();
    // Asks the thread to stop and waits up to the time-out.
    bool Stop(int timeoutMs) { return StopThread(timeoutMs); }

    // The first error reported since the last call, or nothing; taking it lets the next error
    // be kept.
    std::string TakeError();

    // Called on the worker's thread with each entry's outcome once its status is recorded
    // (also for a stop). Set it before the first Start.
    using OutcomeCallback = std::function<void(const QueueEntry&, SendResult)>;
    void SetOutcomeCallback(OutcomeCallback callback) { m_onOutcome = std::move(callback); }

    bool StopRequested() const override { return WorkerThread::StopRequested(); }
    void SetProgress(double value) override { WorkerThread::SetProgress(value); }
    void ReportError(std::string_view text) override;

  private:
    void Run() override;
    void OnStart() override;
    void OnEnd() override;

    SendResult SendQueuedItem(const QueueEntry& entry);

    SendQueue& m_queue;
    DictationSender& m_sender;

    OutcomeCallback m_onOutcome;

    std::mutex m_errorLock;
    bool m_errorFlag = false;
    std::string m_errorText;
};

}  // namespace send
