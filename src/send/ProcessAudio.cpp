#include "send/ProcessAudio.h"

#include <vector>

#include "audio/ChannelSourceConverter.h"
#include "audio/LevelSourceConverter.h"
#include "audio/RateSourceConverter.h"
#include "audio/StreamCopy.h"
#include "audio/WaveFile.h"

namespace send {

SendResult ProcessAudio(const ProgressSpan& progress, const std::string& source,
                        const std::string& destination, const audio::WaveFormat& format) {
    const audio::AudioSourcePtr input = audio::OpenWaveSource(source);
    if (!input || !input->IsValid()) return SendResult::kFailed;
    const audio::AudioSinkPtr sink = audio::CreateSinkForFormat(destination, format);
    if (!sink || !sink->IsValid()) {
        progress.ReportError(kCodecMissingText);
        return SendResult::kFailed;
    }

    audio::AudioSourcePtr stream = audio::ChannelSourceConverter(sink->Channels()).Apply(input);
    if (stream) stream = audio::RateSourceConverter(sink->SampleRate()).Apply(stream);
    if (stream) stream = audio::LevelSourceConverter(sink->FullScale()).Apply(stream);
    if (!stream || !stream->IsValid() || stream->Channels() != sink->Channels()) {
        return SendResult::kFailed;
    }

    // The conversion's own share ends at 1/1.1: what follows it takes the rest.
    const double total = static_cast<double>(stream->GetLength() > 0 ? stream->GetLength() : 1);
    std::vector<audio::Sample> buffer(static_cast<size_t>(audio::kMaxBlockFrames) *
                                      static_cast<size_t>(stream->Channels()));
    const audio::CopyResult copied = audio::CopyToEnd(*stream, *sink, buffer, [&](int64_t written) {
        if (progress.StopRequested()) return false;
        progress.Report(static_cast<double>(written) / (total * 1.1));
        return true;
    });
    if (copied == audio::CopyResult::kCancelled) return SendResult::kStopped;
    if (copied != audio::CopyResult::kCopied || !sink->Finish()) return SendResult::kFailed;
    return SendResult::kSent;
}

}  // namespace send
