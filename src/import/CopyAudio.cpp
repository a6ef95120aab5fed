#include "import/CopyAudio.h"

#include <vector>

#include "audio/ChannelSourceConverter.h"
#include "audio/LevelSourceConverter.h"
#include "audio/RateSourceConverter.h"

namespace import {

audio::CopyResult CopyAudio(const audio::AudioSourcePtr& source, const audio::AudioSinkPtr& sink,
                            const CopyProgress& progress) {
    using audio::CopyResult;
    if (progress && !progress(0.0)) return CopyResult::kCancelled;
    if (!source || !source->IsValid()) return CopyResult::kNoSource;
    if (!sink || !sink->IsValid()) return CopyResult::kNoSink;

    audio::AudioSourcePtr stream = audio::ChannelSourceConverter(sink->Channels()).Apply(source);
    stream = audio::RateSourceConverter(sink->SampleRate()).Apply(stream);
    stream = audio::LevelSourceConverter(sink->FullScale()).Apply(stream);
    // A converter that cannot convert is invalid, and a channel count no converter maps passes
    // through unchanged: either would write noise or silence as if it were the audio.
    if (!stream || !stream->IsValid() || stream->Channels() != sink->Channels() ||
        stream->SampleRate() != sink->SampleRate()) {
        return CopyResult::kUnconvertible;
    }

    const int64_t length = stream->GetLength();
    const double total = length > 0 ? static_cast<double>(length) : 1.0;
    std::vector<audio::Sample> block(static_cast<size_t>(audio::kMaxBlockFrames) *
                                     static_cast<size_t>(stream->Channels()));
    return audio::CopyToEnd(*stream, *sink, block, [&](int64_t written) {
        return !progress || written == 0 || progress(static_cast<double>(written) / total);
    });
}

}  // namespace import
