/*
 * Wraps a valid source in a RateConverter only when its rate differs from the target.
 */
#include "audio/RateSourceConverter.h"

#include <memory>

#include "audio/RateConverter.h"

namespace audio {

AudioSourcePtr RateSourceConverter::Apply(const AudioSourcePtr& source) const {
    // Null, invalid or already matching sources come back unchanged, as the same pointer.
    if (!source || !source->IsValid() || source->SampleRate() == m_targetRate) return source;
    return std::make_shared<RateConverter>(source, m_targetRate);
}

}  // namespace audio
