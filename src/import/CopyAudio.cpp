#include "import/CopyAudio.h"

#include <vector>

#include "audio/ChannelSourceConverter.h"
#include "audio/LevelSourceConverter.h"
#include "audio/RateSourceConverter.h"

namespace import {

bool CopyAudio(const audio::AudioSourcePtr& source, const audio::AudioSinkPtr& sink,
               const CopyProgress& progress) {
    if (progress && !progress(0.0)) return false;
    if (!source || !source->IsValid() || !sink || !sink->IsValid()) return false;

    audio::AudioSourcePtr stream = audio::ChannelSourceConverter(sink->Channels()).Apply(source);
    stream = audio::RateSourceConverter(sink->SampleRate()).Apply(stream);
    stream = audio::LevelSourceConverter(sink->FullScale()).Apply(stream);
    if (!stream) return false;

    const int64_t length = stream->GetLength();
    const double total = length > 0 ? static_cast<double>(length) : 1.0;
    constexpr int kBlock = audio::kMaxBlockFrames;
    std::vector<audio::Sample> block(static_cast<size_t>(kBlock) *
                                     static_cast<size_t>(stream->Channels()));
    for (;;) {
        if (progress && !progress(stream->GetPosition() / total)) return false;
        stream->Read(block.data(), kBlock);
        const int64_t position = stream->GetPosition();
        const int64_t end = stream->GetLength();
        if (position >= end) {
            const int64_t valid = kBlock - (position - end);
            if (valid > 0) sink->Write(block.data(), static_cast<int>(valid));
            return true;
        }
        sink->Write(block.data(), kBlock);
    }
}

}  // namespace import
