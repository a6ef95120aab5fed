#include "platform/WorkerThread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <system_error>

namespace platform {

WorkerThread::~WorkerThread() {
    m_stopSignalled = true;
    if (m_thread.joinable()) m_thread.join();
    for (std::thread& thread : m_abandoned) thread.join();
}

void WorkerThread::CreateStopEvent() { m_hasStopEvent = true; }

bool WorkerThread::StopRequested() const { return !m_hasStopEvent || m_stopSignalled.load(); }

bool WorkerThread::IsRunning() const {
    if (!m_control) return false;
    std::lock_guard lock(m_control->mutex);
    return !m_control->finished;
}

void WorkerThread::StartThread(int priority) {
    if (m_thread.joinable()) {
        if (IsRunning()) return;
        m_thread.join();
    }
    m_stopSignalled = false;
    m_control = std::make_shared<Control>();
    try {
        m_thread = std::thread(&WorkerThread::ThreadProcedure, this, m_control, priority);
    } catch (const std::system_error&) {
        m_control.reset();  // no thread: callers see no work done
    }
}

void WorkerThread::ThreadProcedure(std::shared_ptr<Control> control, int priority) {
    // Relative priority −2 … 2 maps onto niceness +2 … −2 of this thread; raising it usually
    // needs privileges, and a refusal is ignored.
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, 0);
    if (errno == 0) ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), nice - priority);

    OnStart();
    Run();
    OnEnd();

    std::lock_guard lock(control->mutex);
    control->finished = true;
    control->ended.notify_all();
}

bool WorkerThread::StopThread(int timeoutMs) {
    if (!m_thread.joinable()) return true;
    m_stopSignalled = true;
    bool ended;
    {
        std::unique_lock lock(m_control->mutex);
        ended = m_control->ended.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                          [&] { return m_control->finished; });
    }
    if (ended)
        m_thread.join();
    else
        m_abandoned.push_back(std::move(m_thread));  // joined at destruction at the latest
    m_control.reset();
    return ended;
}

void WorkerThread::SetNotify(Dispatcher* dispatcher, EndpointId endpoint, uint32_t message) {
    m_notifyDispatcher = dispatcher;
    m_notifyEndpoint = endpoint;
    m_notifyMessage = message;
}

void WorkerThread::SetProgress(double value) {
    const double change = value - m_progress.load(std::memory_order_relaxed);
    if (change >= -0.04 && change <= 0.04) return;
    m_progress.store(value, std::memory_order_relaxed);
    if (m_notifyDispatcher && m_notifyEndpoint != kNoEndpoint)
        m_notifyDispatcher->Post(m_notifyEndpoint, Message{m_notifyMessage, 0, 0});
}

}  // namespace platform
