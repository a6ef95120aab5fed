#pragma once

#include <alsa/asoundlib.h>
#include <poll.h>

#include <vector>

#include "platform/UniqueFd.h"

namespace platform::audio {

// Lets a device thread sleep until its PCM is ready, another thread wakes it, or a time-out
// passes, so that the thread never blocks inside ALSA and a stop request reaches it at once.
class AlsaPoller {
  public:
    // Reads the PCM's poll descriptors; Valid() is false when that or the wake-up fails.
    explicit AlsaPoller(snd_pcm_t* pcm);
    AlsaPoller(const AlsaPoller&) = delete;
    AlsaPoller& operator=(const AlsaPoller&) = delete;

    bool Valid() const { return static_cast<bool>(m_wake); }

    // Any thread: ends the current or next Wait.
    void Wake();
    // Device thread: waits up to timeoutMs (−1: no limit) for a wake-up, or also for the PCM
    // to be ready when watchDevice is set. Returns true when the PCM said it is ready.
    bool Wait(int timeoutMs, bool watchDevice);

    // Device thread, after the PCM had nothing to give or no room: waits until it is ready,
    // a wake-up or a short limit. A PCM that said it was ready and still had nothing gets a
    // short pause instead, so a plugin whose descriptors stay ready cannot make us spin.
    void WaitForDevice();
    // Device thread: the PCM moved data, so its next "ready" is believed again.
    void DeviceMoved() { m_saidReady = false; }

  private:
    snd_pcm_t* m_pcm;
    UniqueFd m_wake;
    std::vector<pollfd> m_fds;  // the wake-up first, then the PCM's
    bool m_saidReady = false;
};

}  // namespace platform::audio
