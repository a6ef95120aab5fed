#include "platform/Dispatcher.h"

#include <poll.h>
#include <sys/eventfd.h>

#include <cerrno>

namespace platform {

Dispatcher::Dispatcher() : m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

EndpointId Dispatcher::Register(MessageEndpoint* endpoint) {
    std::lock_guard lock(m_mutex);
    const EndpointId id = m_nextId++;
    m_endpoints[id] = endpoint;
    return id;
}

void Dispatcher::Unregister(EndpointId id) {
    std::lock_guard lock(m_mutex);
    m_endpoints.erase(id);
}

bool Dispatcher::Post(EndpointId id, const Message& message) {
    {
        std::lock_guard lock(m_mutex);
        if (!m_endpoints.contains(id)) return false;
        m_queue.push_back(Queued{id, message});
    }
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(m_wake.Get(), &one, sizeof one);
    return true;
}

void Dispatcher::ClearWake() {
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(m_wake.Get(), &count, sizeof count);
}

size_t Dispatcher::Pump() {
    ClearWake();
    std::deque<Queued> batch;
    {
        std::lock_guard lock(m_mutex);
        batch.swap(m_queue);
    }
    size_t delivered = 0;
    for (const Queued& item : batch) {
        MessageEndpoint* endpoint = nullptr;
        {
            // Looked up per message: an earlier handler may have unregistered this endpoint.
            std::lock_guard lock(m_mutex);
            const auto it = m_endpoints.find(item.id);
            if (it != m_endpoints.end()) endpoint = it->second;
        }
        if (!endpoint) continue;
        endpoint->HandleMessage(item.message);
        ++delivered;
    }
    return delivered;
}

bool Dispatcher::WaitForMessages(int timeoutMs) const {
    {
        std::lock_guard lock(m_mutex);
        if (!m_queue.empty()) return true;
    }
    pollfd fd{m_wake.Get(), POLLIN, 0};
    int result;
    do {
        result = ::poll(&fd, 1, timeoutMs);
    } while (result < 0 && errno == EINTR);
    return result > 0;
}

Dispatcher& MainDispatcher() {
    static Dispatcher dispatcher;
    return dispatcher;
}

}  // namespace platform
