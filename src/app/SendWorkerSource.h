#pragma once

#include "app/SendProgressSource.h"
#include "send/SendQueue.h"
#include "send/SendWorker.h"

namespace app {

// The main window's view of the background send worker and its queue. Both must outlive it.
class SendWorkerSource : public SendProgressSource {
  public:
    SendWorkerSource(send::SendWorker& worker, send::SendQueue& queue)
        : m_worker(worker), m_queue(queue) {}

    // The queue knows its own file; the worker starts on what it holds (entries an earlier run
    // left are sent now).
    void Start(platform::EndpointId window, uint32_t message, const std::string&) override {
        m_worker.SetNotify(&platform::MainDispatcher(), window, message);
        m_worker.Start();
    }
    void Stop(int waitMs) override { m_worker.Stop(waitMs); }
    void ClearQueue() override { (void)m_queue.SetQueueCount(0); }
    double Progress() const override { return m_worker.Progress(); }
    std::string TakeError() override { return m_worker.TakeError(); }

  private:
    send::SendWorker& m_worker;
    send::SendQueue& m_queue;
};

}  // namespace app
