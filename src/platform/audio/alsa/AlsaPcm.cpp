#include "platform/audio/alsa/AlsaPcm.h"

namespace platform::audio {

namespace {

struct HwParamsFree {
    void operator()(snd_pcm_hw_params_t* params) const { snd_pcm_hw_params_free(params); }
};
struct SwParamsFree {
    void operator()(snd_pcm_sw_params_t* params) const { snd_pcm_sw_params_free(params); }
};

bool SetHardwareParameters(snd_pcm_t* pcm, PcmFormat format, PcmTiming timing) {
    snd_pcm_hw_params_t* raw = nullptr;
    if (snd_pcm_hw_params_malloc(&raw) < 0) return false;
    const std::unique_ptr<snd_pcm_hw_params_t, HwParamsFree> params(raw);
    if (snd_pcm_hw_params_any(pcm, raw) < 0) return false;
    if (snd_pcm_hw_params_set_rate_resample(pcm, raw, 1) < 0) return false;
    if (snd_pcm_hw_params_set_access(pcm, raw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0) return false;
    if (snd_pcm_hw_params_set_format(pcm, raw, SND_PCM_FORMAT_S16) < 0) return false;
    if (snd_pcm_hw_params_set_channels(pcm, raw, static_cast<unsigned>(format.channels)) < 0)
        return false;
    // The exact rate or nothing: a recording made at another rate than its file says would
    // play at the wrong speed.
    if (snd_pcm_hw_params_set_rate(pcm, raw, format.sampleRate, 0) < 0) return false;
    // Sizes are wishes; a device that cannot meet them picks its own.
    unsigned bufferUs = timing.bufferMicroseconds;
    unsigned periodUs = timing.periodMicroseconds;
    int dir = 0;
    snd_pcm_hw_params_set_buffer_time_near(pcm, raw, &bufferUs, &dir);
    dir = 0;
    snd_pcm_hw_params_set_period_time_near(pcm, raw, &periodUs, &dir);
    return snd_pcm_hw_params(pcm, raw) >= 0;
}

bool SetSoftwareParameters(snd_pcm_t* pcm, snd_pcm_stream_t stream) {
    snd_pcm_uframes_t bufferFrames = 0;
    snd_pcm_uframes_t periodFrames = 0;
    if (snd_pcm_get_params(pcm, &bufferFrames, &periodFrames) < 0) return false;
    snd_pcm_sw_params_t* raw = nullptr;
    if (snd_pcm_sw_params_malloc(&raw) < 0) return false;
    const std::unique_ptr<snd_pcm_sw_params_t, SwParamsFree> params(raw);
    if (snd_pcm_sw_params_current(pcm, raw) < 0) return false;
    if (snd_pcm_sw_params_set_avail_min(pcm, raw, periodFrames > 0 ? periodFrames : 1) < 0)
        return false;
    // Playback starts as soon as anything is written, so a sound shorter than the device's
    // buffer still plays; capture is started explicitly.
    const snd_pcm_uframes_t start = stream == SND_PCM_STREAM_PLAYBACK ? 1 : bufferFrames;
    if (snd_pcm_sw_params_set_start_threshold(pcm, raw, start) < 0) return false;
    return snd_pcm_sw_params(pcm, raw) >= 0;
}

}  // namespace

std::string PlugDeviceName(const std::string& id) {
    if (id.rfind("plug:", 0) == 0 || id.rfind("plughw:", 0) == 0) return id;
    // Quoted so that a name carrying its own arguments ("hw:CARD=PCH,DEV=0") stays one value.
    if (id.find('\'') != std::string::npos) return id;
    return "plug:'" + id + "'";
}

PcmHandle OpenAlsaPcm(const std::string& id, snd_pcm_stream_t stream, PcmFormat format,
                      PcmTiming timing) {
    if (id.empty() || format.channels < 1 || format.sampleRate == 0) return nullptr;
    snd_pcm_t* raw = nullptr;
    if (snd_pcm_open(&raw, PlugDeviceName(id).c_str(), stream, SND_PCM_NONBLOCK) < 0)
        return nullptr;
    PcmHandle pcm(raw);
    if (!SetHardwareParameters(raw, format, timing)) return nullptr;
    if (!SetSoftwareParameters(raw, stream)) return nullptr;
    if (snd_pcm_prepare(raw) < 0) return nullptr;
    return pcm;
}

}  // namespace platform::audio
