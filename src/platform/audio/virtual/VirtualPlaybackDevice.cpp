/*
 * Forwards each PlaybackDevice call to the shared output it was given; the destructor closes that
 * output, handing every queued buffer back and letting the output open again.
 */
#include "platform/audio/virtual/VirtualPlaybackDevice.h"

#include <utility>

namespace platform::audio {

VirtualPlaybackDevice::VirtualPlaybackDevice(std::shared_ptr<VirtualPlaybackOutput> output)
    : m_output(std::move(output)) {}

VirtualPlaybackDevice::~VirtualPlaybackDevice() {
    m_output->Close();
}

bool VirtualPlaybackDevice::Write(DeviceBuffer* buffer) {
    return m_output->Write(buffer);
}

void VirtualPlaybackDevice::Reset() {
    m_output->Reset();
}

PcmFormat VirtualPlaybackDevice::Format() const {
    return m_output->Format();
}

}  // namespace platform::audio
