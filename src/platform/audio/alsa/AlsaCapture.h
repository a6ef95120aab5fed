#pragma once

#include <memory>
#include <string>
#include <thread>

#include "platform/audio/AudioDevice.h"

namespace platform::audio {

// An ALSA capture stream with a thread of its own. The thread reads the device in small
// pieces (never blocking inside ALSA), fills the queued buffers in order and posts
// kCaptureDataMessage for each full one.
//
// Every ALSA call after opening happens on that thread, so a device that stops delivering
// can hold up nothing but the thread: Add, Start, Reset and destruction only take a short lock.
// When the thread does not end in time, destruction leaves it to close the device by itself
// once the device lets go, and it then touches neither the dispatcher nor any buffer.
class AlsaCapture final : public CaptureDevice {
  public:
    // Null when the device does not exist, is busy or cannot take the format.
    static std::unique_ptr<AlsaCapture> Open(const std::string& id, PcmFormat format,
                                             Dispatcher& dispatcher, EndpointId endpoint);
    ~AlsaCapture() override;
    AlsaCapture(const AlsaCapture&) = delete;
    AlsaCapture& operator=(const AlsaCapture&) = delete;

    // False for a buffer without room or one that is already queued.
    [[nodiscard]] bool Add(DeviceBuffer* buffer) override;
    // False once the device has failed for good (unplugged, say).
    [[nodiscard]] bool Start() override;
    // Stops capturing and hands back every queued buffer at once (without a message), the
    // one being filled with the frames it holds; audio read before is dropped.
    void Reset() override;
    PcmFormat Format() const override { return m_format; }
    bool Failed() const override;

  private:
    struct State;
    AlsaCapture(std::shared_ptr<State> state, PcmFormat format);
    static void Run(std::shared_ptr<State> state);

    std::shared_ptr<State> m_state;
    PcmFormat m_format;
    std::thread m_thread;
};

}  // namespace platform::audio
