#pragma once

#include <cstdint>

#include "audio/SourceConverter.h"

namespace audio {

// Wraps a valid source whose full scale is above the target in a LevelLimiter.
class LevelSourceConverter final : public SourceConverter {
  public:
    explicit LevelSourceConverter(uint32_t targetFullScale) : m_targetFullScale(targetFullScale) {}

    [[nodiscard]] AudioSourcePtr Apply(const AudioSourcePtr& source) const override;

  private:
    uint32_t m_targetFullScale;
};

}  // namespace audio
