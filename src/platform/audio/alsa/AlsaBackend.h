#pragma once

#include <memory>

#include "platform/audio/AudioDevice.h"

namespace platform::audio {

// Devices of the ALSA library: "default" first, then the PCM device hints.
std::shared_ptr<AudioBackend> CreateAlsaBackend();

}  // namespace platform::audio
