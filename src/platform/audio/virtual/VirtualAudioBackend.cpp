/*
 * Builds a fixed set of virtual inputs and outputs that all share one clock, maps device numbers
 * onto them, and opens a device by asking the chosen input or output to accept the format. The
 * returned device holds a shared_ptr to its input or output, so it stays usable after the backend
 * is gone. Advance is the only thing that moves time: under one mutex it works out the new time,
 * lets every input capture and every output play up to it, and sets the clock only after all of
 * them have caught up.
 */
#include "platform/audio/virtual/VirtualAudioBackend.h"

#include <string>

#include "platform/audio/virtual/VirtualCaptureDevice.h"
#include "platform/audio/virtual/VirtualPlaybackDevice.h"

namespace platform::audio {

// Every input and output gets the same clock. A count of zero or less creates no devices of that
// kind, because the loop never runs.
VirtualAudioBackend::VirtualAudioBackend(int captureDevices, int playbackDevices)
    : m_clock(std::make_shared<VirtualClock>()) {
    for (int i = 0; i < captureDevices; ++i)
        m_inputs.push_back(
            std::make_shared<VirtualCaptureInput>("Virtual input " + std::to_string(i), m_clock));
    for (int i = 0; i < playbackDevices; ++i)
        m_outputs.push_back(std::make_shared<VirtualPlaybackOutput>(
            "Virtual output " + std::to_string(i), m_clock));
}

// −1 becomes 0, and anything outside [0, count) gives −1. For example, device 2 with two devices
// gives −1. With no devices at all, even −1 gives −1.
int VirtualAudioBackend::Index(int device, size_t count) {
    const int index = device == -1 ? 0 : device;
    return index >= 0 && static_cast<size_t>(index) < count ? index : -1;
}

// The i-th entry is listed as "virtual:i", the same number that OpenCapture and Capture take.
std::vector<DeviceInfo> VirtualAudioBackend::CaptureDevices() {
    std::vector<DeviceInfo> devices;
    for (size_t i = 0; i < m_inputs.size(); ++i)
        devices.push_back({"virtual:" + std::to_string(i), m_inputs[i]->Name()});
    return devices;
}

std::vector<DeviceInfo> VirtualAudioBackend::PlaybackDevices() {
    std::vector<DeviceInfo> devices;
    for (size_t i = 0; i < m_outputs.size(); ++i)
        devices.push_back({"virtual:" + std::to_string(i), m_outputs[i]->Name()});
    return devices;
}

std::unique_ptr<CaptureDevice> VirtualAudioBackend::OpenCapture(int device, PcmFormat format,
                                                                Dispatcher& dispatcher,
                                                                EndpointId endpoint) {
    const int index = Index(device, m_inputs.size());
    if (index < 0) return nullptr;
    const auto& input = m_inputs[static_cast<size_t>(index)];
    // The input turns down a second open while it is already open, as well as any open its faults
    // refuse or any format it does not take.
    if (!input->Open(format, dispatcher, endpoint)) return nullptr;
    return std::make_unique<VirtualCaptureDevice>(input);
}

std::unique_ptr<PlaybackDevice> VirtualAudioBackend::OpenPlayback(int device, PcmFormat format,
                                                                  Event& finished) {
    const int index = Index(device, m_outputs.size());
    if (index < 0) return nullptr;
    const auto& output = m_outputs[static_cast<size_t>(index)];
    if (!output->Open(format, finished)) return nullptr;
    return std::make_unique<VirtualPlaybackDevice>(output);
}

void VirtualAudioBackend::Advance(int64_t milliseconds) {
    std::lock_guard lock(m_advanceMutex);
    // A negative step leaves the time where it is, but the devices are still advanced to that same
    // time. For example, now 1000 and a step of −5 gives 1000.
    const int64_t now = m_clock->Now() + (milliseconds > 0 ? milliseconds : 0);
    for (const auto& input : m_inputs) input->AdvanceTo(now);
    for (const auto& output : m_outputs) output->AdvanceTo(now);
    // The clock is set last, so anything woken by the new time sees every device already advanced
    // to it.
    m_clock->SetNow(now);
}

VirtualCaptureInput* VirtualAudioBackend::Capture(int device) {
    const int index = Index(device, m_inputs.size());
    return index < 0 ? nullptr : m_inputs[static_cast<size_t>(index)].get();
}

VirtualPlaybackOutput* VirtualAudioBackend::Playback(int device) {
    const int index = Index(device, m_outputs.size());
    return index < 0 ? nullptr : m_outputs[static_cast<size_t>(index)].get();
}

}  // namespace platform::audio
