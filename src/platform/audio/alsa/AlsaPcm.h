#pragma once

#include <alsa/asoundlib.h>

#include <memory>
#include <string>

#include "platform/audio/AudioDevice.h"

namespace platform::audio {

struct PcmCloser {
    void operator()(snd_pcm_t* pcm) const { snd_pcm_close(pcm); }
};
using PcmHandle = std::unique_ptr<snd_pcm_t, PcmCloser>;

// How much the device itself buffers and how often it wakes its reader or writer.
struct PcmTiming {
    unsigned bufferMicroseconds = 500000;
    unsigned periodMicroseconds = 50000;
};

// The name that opens `id` through ALSA's plug layer, which converts rate, channels and sample
// format where the hardware differs. Names that already are plug devices stay as they are.
std::string PlugDeviceName(const std::string& id);

// Opens `id` through the plug layer for 16-bit native-endian interleaved samples at exactly the
// channels and rate of `format`, in non-blocking mode (a busy device fails at once instead of
// waiting for its holder), with hardware and software parameters set and the stream prepared.
// Playback starts with the first frame written. Null when the device does not exist, is busy
// or cannot take the format.
PcmHandle OpenAlsaPcm(const std::string& id, snd_pcm_stream_t stream, PcmFormat format,
                      PcmTiming timing);

}  // namespace platform::audio
