#pragma once

#include "audio/SourceConverter.h"

namespace audio {

// Wraps a valid source in a ChannelConverter when it converts to the target (mono to stereo,
// stereo to mono, three or more channels to mono or stereo). A target of 0 and other channel
// counts pass the source through, so a caller that needs the target's count checks the result.
class ChannelSourceConverter final : public SourceConverter {
  public:
    explicit ChannelSourceConverter(int targetChannels) : m_targetChannels(targetChannels) {}

    [[nodiscard]] AudioSourcePtr Apply(const AudioSourcePtr& source) const override;

  private:
    int m_targetChannels;
};

}  // namespace audio
