#include "platform/WorkerThread.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>

#include "platform/ThreadPriority.h"

namespace platform {

namespace {

// The run that the calling thread is, so StopRequested answers for that run alone.
struct CurrentRun {
    const void* owner = nullptr;
    const void* run = nullptr;
};
thread_local CurrentRun t_currentRun;

}  // namespace

WorkerThread::~WorkerThread() {
    if (!m_thread.joinable()) return;
    {
        std::lock_guard lock(m_run->mutex);
        // The derived object is gone already while its run may still use it: a derived
        // destructor that does not call EndThread is a fault to be found, not hidden.
        if (!m_run->finished) {
            std::fputs("WorkerThread: destroyed while its run was going (no EndThread)\n", stderr);
            std::abort();
        }
    }
    m_thread.join();
}

void WorkerThread::CreateStopEvent() {
    m_hasStopEvent = true;
}

bool WorkerThread::StopRequested() const {
    if (!m_hasStopEvent) return true;
    if (t_currentRun.owner == this)
        return static_cast<const RunControl*>(t_currentRun.run)->stop.load();
    return !m_run || m_run->stop.load();
}

bool WorkerThread::IsRunning() const {
    if (!m_run || m_run->stop.load()) return false;
    std::lock_guard lock(m_run->mutex);
    return !m_run->finished;
}

bool WorkerThread::StartThread(int priority) {
    if (m_thread.joinable()) {
        {
            std::lock_guard lock(m_run->mutex);
            // A run that was asked to stop and has not ended: never two runs at once.
            if (!m_run->finished) return !m_run->stop.load();
        }
        m_thread.join();
    }
    m_run = std::make_shared<RunControl>();
    try {
        m_thread = std::thread(&WorkerThread::ThreadProcedure, this, m_run, priority);
    } catch (const std::system_error&) {
        m_run.reset();  // no thread: callers see no work done
        return false;
    }
    return true;
}

void WorkerThread::ThreadProcedure(std::shared_ptr<RunControl> run, int priority) {
    t_currentRun = CurrentRun{this, run.get()};
    SetThreadPriority(CurrentThreadId(), priority);

    OnStart();
    Run();
    OnEnd();

    t_currentRun = CurrentRun{};
    std::lock_guard lock(run->mutex);
    run->finished = true;
    run->ended.notify_all();
}

void WorkerThread::RequestStop() {
    if (!m_thread.joinable() || m_run->stop.exchange(true)) return;
    OnStopRequested();
}

bool WorkerThread::WaitForRun(const std::chrono::steady_clock::time_point* deadline) {
    if (!m_thread.joinable()) return true;
    {
        std::unique_lock lock(m_run->mutex);
        const auto ended = [&] { return m_run->finished; };
        if (deadline == nullptr)
            m_run->ended.wait(lock, ended);
        else if (!m_run->ended.wait_until(lock, *deadline, ended))
            return false;
    }
    m_thread.join();
    return true;
}

bool WorkerThread::StopThread(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    RequestStop();
    return WaitForRun(&deadline);
}

void WorkerThread::EndThread() {
    RequestStop();
    WaitForRun(nullptr);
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
