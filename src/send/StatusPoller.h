#pragma once

#include <cstdint>
#include <mutex>
#include <string>

#include "platform/Dispatcher.h"
#include "platform/WorkerThread.h"
#include "store/Installation.h"

namespace send {

// Collects the status files the typists' programs leave in the folders of the current user's
// folder recipients ("%.7ld.sta" of the user number): each is applied to the user's Sent
// folder and deleted. One pass over the recipients per start, on a thread of its own at the
// lowest priority; a start while a pass is going lets that pass go on. The notify message is
// posted when a pass starts and when it ends, while a notify target is set; the target may be
// cleared at any time, after which the pass posts nothing more. One object lives as long as
// the program; its owner stops it at the end.
class StatusPoller : public platform::WorkerThread {
  public:
    StatusPoller();
    ~StatusPoller() override;

    void SetNotifyTarget(platform::Dispatcher* dispatcher, platform::EndpointId endpoint,
                         uint32_t message);
    void ClearNotifyTarget() { SetNotifyTarget(nullptr, platform::kNoEndpoint, 0); }

    // Starts a pass over the recipients of the installation's current user as it is now.
    // False when no pass could start (one given up on by Stop has not ended yet).
    bool Start(const store::Installation& installation);
    bool Stop(int timeoutMs) { return StopThread(timeoutMs); }

  private:
    void Run() override;
    void OnStart() override { Notify(); }
    void OnEnd() override { Notify(); }
    void Notify();

    std::mutex m_lock;  // guards everything below between the owner and the pass
    platform::Dispatcher* m_dispatcher = nullptr;
    platform::EndpointId m_endpoint = platform::kNoEndpoint;
    uint32_t m_message = 0;
    std::string m_dataFolder;
    store::CurrentUserRecord m_user;
};

}  // namespace send
