/*
 * Returns null and invalid sources, and those already within the target, as they are; the limiter
 * shares ownership of any other source.
 */
#include "audio/LevelSourceConverter.h"

#include <memory>

#include "audio/LevelLimiter.h"

namespace audio {

AudioSourcePtr LevelSourceConverter::Apply(const AudioSourcePtr& source) const {
    if (!source || !source->IsValid() || source->FullScale() <= m_targetFullScale) return source;
    return std::make_shared<LevelLimiter>(source, m_targetFullScale);
}

}  // namespace audio
