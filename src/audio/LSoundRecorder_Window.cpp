/*
 * Routes the capture device's messages to the recorder: a data message hands over the device
 * buffer carried in lParam, and a failure message calls OnCaptureFailed.
 */
#include "audio/LSoundRecorder_Window.h"

#include "audio/SoundRecorder.h"
#include "platform/audio/AudioDevice.h"

namespace audio {

void LSoundRecorder_Window::HandleMessage(const platform::Message& message) {
    if (message.message == platform::audio::kCaptureDataMessage)
        m_recorder.OnCaptureData(reinterpret_cast<platform::audio::DeviceBuffer*>(message.lParam));
    if (message.message == platform::audio::kCaptureFailedMessage) m_recorder.OnCaptureFailed();
}

}  // namespace audio
