#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <unordered_map>

#include "platform/UniqueFd.h"

namespace platform {

// A message as windows post them: a number and two parameters.
struct Message {
    uint32_t message = 0;
    uintptr_t wParam = 0;
    intptr_t lParam = 0;
};

// Something on the owning thread that receives posted messages (a window, a hidden endpoint
// of the player or recorder).
class MessageEndpoint {
  public:
    virtual ~MessageEndpoint() = default;
    virtual void HandleMessage(const Message& message) = 0;
};

using EndpointId = uint64_t;
inline constexpr EndpointId kNoEndpoint = 0;

// Carries messages from any thread to endpoints that live on one owning thread (the main
// thread). Posting never blocks on the receiver; delivery happens when the owner pumps.
// The owner learns that messages are waiting from WakeFd() becoming readable, so an event
// loop (Qt's, or the command-line tool's) can watch it.
class Dispatcher {
  public:
    Dispatcher();
    Dispatcher(const Dispatcher&) = delete;
    Dispatcher& operator=(const Dispatcher&) = delete;

    // Owning thread only. The endpoint must stay alive until it is unregistered; messages
    // still queued for it are then dropped, as they are for a destroyed window.
    EndpointId Register(MessageEndpoint* endpoint);
    void Unregister(EndpointId id);

    // Any thread. False when the endpoint is not (or no longer) registered.
    bool Post(EndpointId id, const Message& message);

    // Owning thread: delivers the messages queued so far in the order they were posted.
    // Messages posted by a handler wait for the next pump. Returns how many were delivered.
    size_t Pump();
    // Owning thread: waits until a message is queued or the time-out (ms, −1 = none) passes.
    bool WaitForMessages(int timeoutMs) const;
    int WakeFd() const { return m_wake.Get(); }

  private:
    struct Queued {
        EndpointId id;
        Message message;
    };

    void ClearWake();

    UniqueFd m_wake;
    mutable std::mutex m_mutex;
    std::deque<Queued> m_queue;
    std::unordered_map<EndpointId, MessageEndpoint*> m_endpoints;
    EndpointId m_nextId = 1;
};

// The process's dispatcher for the main thread.
Dispatcher& MainDispatcher();

}  // namespace platform
