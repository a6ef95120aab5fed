#pragma once

#include <cstdint>
#include <string>

#include "platform/Dispatcher.h"

namespace app {

// What the main window needs of the background send worker: starting and stopping it, its
// progress and its stored error. This base does nothing and has neither progress nor errors,
// for a program (or a test) without a send worker. Main thread only, except where a worker
// implementation says otherwise about its own internals.
class SendProgressSource {
  public:
    virtual ~SendProgressSource() = default;

    // Starts the worker on `queueFile`; from then on it posts `message` to `window` through
    // platform::MainDispatcher() whenever its progress moved by more than 0.04, and when it
    // starts and ends a send.
    virtual void Start(platform::EndpointId /*window*/, uint32_t /*message*/,
                       const std::string& /*queueFile*/) {}
    // Asks the worker to stop and waits at most `waitMs` for it.
    virtual void Stop(int /*waitMs*/) {}
    // Empties the send queue (after Stop).
    virtual void ClearQueue() {}
    // The overall progress of the current send, 0 … 1.
    virtual double Progress() const { return 0.0; }
    // The first error stored since the last call, empty when there is none; taking it clears
    // it, so each error is shown once.
    virtual std::string TakeError() { return {}; }
};

}  // namespace app
