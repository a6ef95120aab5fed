#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/virtual/VirtualCaptureInput.h"
#include "platform/audio/virtual/VirtualClock.h"
#include "platform/audio/virtual/VirtualPlaybackOutput.h"

namespace platform::audio {

// Sound cards without hardware: a fixed number of inputs and outputs (see VirtualCaptureInput
// and VirtualPlaybackOutput) moved by one VirtualClock.
//
// Nothing happens between calls of Advance: a test advances the clock by hand and then lets
// the receivers catch up (pumping the dispatcher; VirtualClock::WaitUntilIdle for a worker
// thread). A device keeps up with its feeder only when the clock moves by at most the audio
// its queue holds at a time, so tests advance in steps of one buffer where that matters. For
// use in real time, a VirtualClockRunner advances the clock from a thread of its own.
//
// Device number −1 (the system default) is number 0. Each device can be open once at a time;
// a second open fails as for a busy card. Devices may outlive the backend. Thread-safe.
class VirtualAudioBackend final : public AudioBackend {
  public:
    explicit VirtualAudioBackend(int captureDevices = 1, int playbackDevices = 1);

    std::vector<DeviceInfo> CaptureDevices() override;
    std::vector<DeviceInfo> PlaybackDevices() override;
    std::unique_ptr<CaptureDevice> OpenCapture(int device, PcmFormat format, Dispatcher& dispatcher,
                                               EndpointId endpoint) override;
    std::unique_ptr<PlaybackDevice> OpenPlayback(int device, PcmFormat format,
                                                 Event& finished) override;

    // Moves the clock on by `milliseconds` (negative counts as 0): every started capture device
    // hears that much audio and every playback device plays that much, in that order, and then
    // threads waiting on the clock whose time has come wake.
    void Advance(int64_t milliseconds);
    VirtualClock& Clock() { return *m_clock; }

    // The input or output behind a device number (−1 is 0); nullptr outside the list.
    VirtualCaptureInput* Capture(int device);
    VirtualPlaybackOutput* Playback(int device);

  private:
    static int Index(int device, size_t count);

    std::shared_ptr<VirtualClock> m_clock;
    std::vector<std::shared_ptr<VirtualCaptureInput>> m_inputs;
    std::vector<std::shared_ptr<VirtualPlaybackOutput>> m_outputs;
    std::mutex m_advanceMutex;  // one advance at a time, so time never runs backwards
};

}  // namespace platform::audio
