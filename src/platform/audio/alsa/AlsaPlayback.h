#pragma once

#include <memory>
#include <string>
#include <thread>

#include "platform/audio/AudioDevice.h"

namespace platform::audio {

// An ALSA playback stream with a thread of its own. The thread writes the queued buffers in
// order, in small pieces and never blocking inside ALSA, and marks a buffer done once the
// device reports (through its delay) that the buffer's last frame has been played; the event
// is set after each.
//
// Every ALSA call after opening happens on that thread, so a device that stops taking sound
// can hold up nothing but the thread: Write, Reset and destruction only take a short lock.
// When the thread does not end in time, destruction leaves it to close the device by itself
// once the device lets go, and it then touches neither the event nor any buffer.
class AlsaPlayback final : public PlaybackDevice {
  public:
    // Null when the device does not exist, is busy or cannot take the format.
    static std::unique_ptr<AlsaPlayback> Open(const std::string& id, PcmFormat format,
                                              Event& finished);
    ~AlsaPlayback() override;
    AlsaPlayback(const AlsaPlayback&) = delete;
    AlsaPlayback& operator=(const AlsaPlayback&) = delete;

    // False for a buffer asking for more frames than it holds or one already queued.
    [[nodiscard]] bool Write(DeviceBuffer* buffer) override;
    // Marks every queued buffer done at once and sets the event; the device drops what it
    // still holds.
    void Reset() override;
    PcmFormat Format() const override { return m_format; }

  private:
    struct State;
    AlsaPlayback(std::shared_ptr<State> state, PcmFormat format);
    static void Run(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
    PcmFormat m_format;
    std::thread m_thread;
};

}  // namespace platform::audio
