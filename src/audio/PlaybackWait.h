#pragma once

#include "platform/Event.h"

namespace audio {

// How the player's worker waits for its output device to finish a buffer, and how long the
// player waits for its worker to stop. This base waits in wall-clock time. A test gives the player
// one that counts the time of a virtual device clock instead, and that learns when the worker
// starts and ends, so the test can advance the clock by hand and know when the worker has caught
// up.
class PlaybackWait {
  public:
    virtual ~PlaybackWait() = default;

    // On the owner's thread, just before the worker is started.
    virtual void WorkerStarting() {}
    // The worker's last act; or the owner's, for a worker that never ran or was abandoned.
    virtual void WorkerEnded() {}
    // Waits until `finished` is set or `timeoutMs` milliseconds pass; true when it is set.
    virtual bool Wait(const platform::Event& finished, int timeoutMs) {
        return finished.Wait(timeoutMs);
    }
    // Sets `finished` from outside the device (to stop the worker) and wakes the worker.
    virtual void Signal(platform::Event& finished) { finished.Set(); }
    // How long the owner waits for a worker asked to stop before it leaves it to end by itself.
    virtual int StopTimeoutMs() const { return 5000; }
};

}  // namespace audio
