#pragma once

#include "audio/AudioSource.h"

namespace audio {

// Adapts a source to one property of a destination format (rate, channels or level). Apply
// returns a new filter over `source` when there is something to convert, otherwise `source`
// itself (the same shared object, also when it is empty or invalid).
class SourceConverter {
  public:
    SourceConverter() = default;
    SourceConverter(const SourceConverter&) = delete;
    SourceConverter& operator=(const SourceConverter&) = delete;
    virtual ~SourceConverter() = default;

    [[nodiscard]] virtual AudioSourcePtr Apply(const AudioSourcePtr& source) const = 0;
};

}  // namespace audio
