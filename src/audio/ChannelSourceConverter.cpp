/*
 * Returns the source unchanged unless it is valid and its channel pair converts; only then is it
 * wrapped.
 */
#include "audio/ChannelSourceConverter.h"

#include <memory>

#include "audio/ChannelConverter.h"

namespace audio {

AudioSourcePtr ChannelSourceConverter::Apply(const AudioSourcePtr& source) const {
    if (!source || !source->IsValid()) return source;
    if (!ChannelConverter::Converts(source->Channels(), m_targetChannels)) return source;
    return std::make_shared<ChannelConverter>(source, m_targetChannels);
}

}  // namespace audio
