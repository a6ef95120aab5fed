#include "platform/audio/AudioDevice.h"

#include "platform/audio/alsa/AlsaBackend.h"

namespace platform::audio {

namespace {

std::shared_ptr<AudioBackend>& Installed() {
    static std::shared_ptr<AudioBackend> backend;
    return backend;
}

}  // namespace

AudioBackend& CurrentAudioBackend() {
    std::shared_ptr<AudioBackend>& backend = Installed();
    if (!backend) backend = CreateAlsaBackend();
    return *backend;
}

void InstallAudioBackend(std::shared_ptr<AudioBackend> backend) {
    Installed() = std::move(backend);
}

}  // namespace platform::audio
