#pragma once

#include <cstdint>

#include "audio/SourceConverter.h"

namespace audio {

// Wraps a valid source whose sample rate differs from the target in a RateConverter.
class RateSourceConverter final : public SourceConverter {
  public:
    explicit RateSourceConverter(int64_t targetRate) : m_targetRate(targetRate) {}

    [[nodiscard]] AudioSourcePtr Apply(const AudioSourcePtr& source) const override;

  private:
    int64_t m_targetRate;
};

}  // namespace audio
