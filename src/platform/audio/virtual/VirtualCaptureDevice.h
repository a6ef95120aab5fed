#pragma once

#include <memory>

#include "platform/audio/AudioDevice.h"
#include "platform/audio/virtual/VirtualCaptureInput.h"

namespace platform::audio {

// The capture device a VirtualAudioBackend opens on one of its inputs. The input is open for
// as long as this object lives; destroying it resets the device (every queued buffer is handed
// back) and frees the input for the next open.
class VirtualCaptureDevice final : public CaptureDevice {
  public:
    // `input` has already been opened for this device.
    explicit VirtualCaptureDevice(std::shared_ptr<VirtualCaptureInput> input);
    ~VirtualCaptureDevice() override;
    VirtualCaptureDevice(const VirtualCaptureDevice&) = delete;
    VirtualCaptureDevice& operator=(const VirtualCaptureDevice&) = delete;

    [[nodiscard]] bool Add(DeviceBuffer* buffer) override;
    [[nodiscard]] bool Start() override;
    void Reset() override;
    PcmFormat Format() const override;
    bool Failed() const override;

  private:
    std::shared_ptr<VirtualCaptureInput> m_input;
};

}  // namespace platform::audio
