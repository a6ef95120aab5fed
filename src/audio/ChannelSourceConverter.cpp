#include "audio/ChannelSourceConverter.h"

#include <memory>

#include "audio/ChannelConverter.h"

namespace audio {

AudioSourcePtr ChannelSourceConverter::Apply(const AudioSourcePtr& source) const {
    if (!source || !source->IsValid()) return source;
    const int from = source->Channels();
    const bool converts =
        (from == 1 && m_targetChannels == 2) || (from == 2 && m_targetChannels == 1);
    if (!converts) return source;
    return std::make_shared<ChannelConverter>(source, m_targetChannels);
}

}  // namespace audio
