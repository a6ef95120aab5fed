#pragma once

#include <memory>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/virtual/VirtualPlaybackOutput.h"

namespace platform::audio {

// The playback device a VirtualAudioBackend opens on one of its outputs. The output is open for
// as long as this object lives; destroying it resets the device (every queued buffer is marked
// done) and frees the output for the next open.
class VirtualPlaybackDevice final : public PlaybackDevice {
  public:
    // `output` has already been opened for this device.
    explicit VirtualPlaybackDevice(std::shared_ptr<VirtualPlaybackOutput> output);
    ~VirtualPlaybackDevice() override;
    VirtualPlaybackDevice(const VirtualPlaybackDevice&) = delete;
    VirtualPlaybackDevice& operator=(const VirtualPlaybackDevice&) = delete;

    [[nodiscard]] bool Write(DeviceBuffer* buffer) override;
    void Reset() override;
    PcmFormat Format() const override;

  private:
    std::shared_ptr<VirtualPlaybackOutput> m_output;
};

}  // namespace platform::audio
