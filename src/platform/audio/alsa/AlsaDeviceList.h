#pragma once

#include <alsa/asoundlib.h>

#include <string>
#include <vector>

#include "platform/audio/AudioDevice.h"

namespace platform::audio {

// The devices of one direction: "default" first, then ALSA's PCM device hints for that
// direction in the order ALSA gives them (the default and the sample-discarding "null" device
// are not repeated). Names are the hints' descriptions on one line.
std::vector<DeviceInfo> ListAlsaDevices(snd_pcm_stream_t stream);

// What device number `device` opens: "default" for −1, the listed id otherwise, empty when
// there is no such device.
std::string AlsaDeviceId(snd_pcm_stream_t stream, int device);

}  // namespace platform::audio
