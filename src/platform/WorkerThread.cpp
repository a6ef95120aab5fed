#include "platform/WorkerThread.h"

#include <chrono>
#include <system_error>

#include "platform/ThreadPriority.h"

namespace platform {

WorkerThread::~WorkerThread() {
    m_stopSignalled = true;
    if (m_thread.joinable()) m_thread.join();
    for (Running& abandoned : m_abandoned) abandoned.thread.join();
}

void WorkerThread::CreateStopEvent() {
    m_hasStopEvent = true;
}

bool WorkerThread::StopRequested() const {
    return !m_hasStopEvent || m_stopSignalled.load();
}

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
    SetThreadPriority(CurrentThreadId(), priority);

    OnStart();
    Run();
    OnEnd();

    std::lock_guard lock(control->mutex);
    control->finished = true;
    control->ended.notify_all();
}

bool WorkerThread::WaitFor(Running& running, std::chrono::steady_clock::time_point deadline) {
    {
        std::unique_lock lock(running.control->mutex);
        if (!running.control->ended.wait_until(lock, deadline,
                                               [&] { return running.control->finished; }))
            return false;
    }
    running.thread.join();
    return true;
}

bool WorkerThread::StopThread(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    m_stopSignalled = true;
    if (m_thread.joinable()) OnStopRequested();
    if (m_thread.joinable()) {
        m_abandoned.push_back(Running{std::move(m_thread), std::move(m_control)});
        m_control.reset();
    }
    bool allEnded = true;
    for (auto it = m_abandoned.begin(); it != m_abandoned.end();) {
        if (WaitFor(*it, deadline)) {
            it = m_abandoned.erase(it);
        } else {
            allEnded = false;
            ++it;
        }
    }
    return allEnded;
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
    PostNotify();
}

void WorkerThread::StoreProgress(double value) {
    m_progress.store(value, std::memory_order_relaxed);
}

void WorkerThread::PostNotify() {
    if (m_notifyDispatcher && m_notifyEndpoint != kNoEndpoint)
        m_notifyDispatcher->Post(m_notifyEndpoint, Message{m_notifyMessage, 0, 0});
}

}  // namespace platform
