/*
 * Forwards every capture call to the shared input it was opened on, and closes that input on
 * destruction so the next open can succeed.
 */
#include "platform/audio/virtual/VirtualCaptureDevice.h"

#include <utility>

namespace platform::audio {

VirtualCaptureDevice::VirtualCaptureDevice(std::shared_ptr<VirtualCaptureInput> input)
    : m_input(std::move(input)) {}

// Close resets first, so queued buffers are handed back before the input is freed.
VirtualCaptureDevice::~VirtualCaptureDevice() {
    m_input->Close();
}

bool VirtualCaptureDevice::Add(DeviceBuffer* buffer) {
    return m_input->Add(buffer);
}

bool VirtualCaptureDevice::Start() {
    return m_input->Start();
}

void VirtualCaptureDevice::Reset() {
    m_input->Reset();
}

PcmFormat VirtualCaptureDevice::Format() const {
    return m_input->Format();
}

bool VirtualCaptureDevice::Failed() const {
    return m_input->HasFailed();
}

}  // namespace platform::audio
