#pragma once

#include <cstdint>

#include "audio/AudioSource.h"

namespace audio {

// A source that transforms another one (the inner source), which it keeps a shared reference
// to for its whole life. Unless a derived filter says otherwise it has the inner source's
// sample rate, full scale and channel count (44100, 0x200000 and 1 when there is no inner
// source), and Seek, GetPosition and GetLength pass straight through. The filter is invalid
// when the inner source is missing or invalid; an invalid filter is never positioned.
class FilterSource : public AudioSource {
  public:
    void Seek(int32_t frame) override;
    int32_t GetPosition() override;
    int32_t GetLength() override;

    const AudioSourcePtr& Inner() const { return m_inner; }

  protected:
    explicit FilterSource(AudioSourcePtr inner);
    // For filters that change the format: `sampleRate`, `fullScale` and `channels` replace the
    // inner source's (the AudioSource rules for a rate below 1 or no channels still apply).
    FilterSource(AudioSourcePtr inner, int64_t sampleRate, uint32_t fullScale, int channels);

    static uint32_t InnerRate(const AudioSourcePtr& inner);
    static uint32_t InnerFullScale(const AudioSourcePtr& inner);
    static int InnerChannels(const AudioSourcePtr& inner);

    AudioSourcePtr m_inner;
};

}  // namespace audio
