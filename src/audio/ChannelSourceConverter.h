#pragma once

#include "audio/SourceConverter.h"

namespace audio {

// Wraps a valid mono source in a ChannelConverter to stereo, or a valid stereo source to
// mono, when the target is the other count. A target of 0 and other channel counts pass the
// source through.
class ChannelSourceConverter final : public SourceConverter {
  public:
    explicit ChannelSourceConverter(int targetChannels) : m_targetChannels(targetChannels) {}

    [[nodiscard]] AudioSourcePtr Apply(const AudioSourcePtr& source) const override;

  private:
    int m_targetChannels;
};

}  // namespace audio
