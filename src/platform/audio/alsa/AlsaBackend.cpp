/*
 * Turns the program's device numbers into ALSA device ids through the device list, then passes
 * those ids to the capture, playback and mixer openers. CreateAlsaBackend silences ALSA's own
 * error printing for the whole process, once, before it makes each backend.
 */
#include "platform/audio/alsa/AlsaBackend.h"

#include <alsa/asoundlib.h>

#include <mutex>

#include "platform/audio/alsa/AlsaCapture.h"
#include "platform/audio/alsa/AlsaDeviceList.h"
#include "platform/audio/alsa/AlsaMixer.h"
#include "platform/audio/alsa/AlsaMixerName.h"
#include "platform/audio/alsa/AlsaPlayback.h"

namespace platform::audio {

namespace {

// ALSA reports every failed open on standard error as well; failures reach the program as
// missing devices, and the user sees the program's own message.
void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

class AlsaBackend final : public AudioBackend {
  public:
    std::vector<DeviceInfo> CaptureDevices() override {
        return ListAlsaDevices(SND_PCM_STREAM_CAPTURE);
    }
    std::vector<DeviceInfo> PlaybackDevices() override {
        return ListAlsaDevices(SND_PCM_STREAM_PLAYBACK);
    }

    std::unique_ptr<CaptureDevice> OpenCapture(int device, PcmFormat format, Dispatcher& dispatcher,
                                               EndpointId endpoint) override {
        const std::string id = AlsaDeviceId(SND_PCM_STREAM_CAPTURE, device);
        // An empty id means the number matches no listed device, for example 5 when only three are
        // listed, so nothing is opened.
        if (id.empty()) return nullptr;
        return AlsaCapture::Open(id, format, dispatcher, endpoint);
    }
    std::unique_ptr<PlaybackDevice> OpenPlayback(int device, PcmFormat format,
                                                 Event& finished) override {
        const std::string id = AlsaDeviceId(SND_PCM_STREAM_PLAYBACK, device);
        if (id.empty()) return nullptr;
        return AlsaPlayback::Open(id, format, finished);
    }

    std::unique_ptr<Mixer> OpenCaptureMixer(int device) override {
        // The mixer comes from the card named in the PCM id; a software device yields an empty
        // card name, and OpenAlsaMixer returns null for that.
        return OpenAlsaMixer(AlsaMixerName(AlsaDeviceId(SND_PCM_STREAM_CAPTURE, device)));
    }
    std::unique_ptr<Mixer> OpenPlaybackMixer(int device) override {
        return OpenAlsaMixer(AlsaMixerName(AlsaDeviceId(SND_PCM_STREAM_PLAYBACK, device)));
    }
};

}  // namespace

std::shared_ptr<AudioBackend> CreateAlsaBackend() {
    // The handler is process-wide, and call_once installs it only once even when backends are
    // created from several threads.
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(&IgnoreAlsaMessage); });
    return std::make_shared<AlsaBackend>();
}

}  // namespace platform::audio
