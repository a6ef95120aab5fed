/*
 * Turns copy results into message text and copies a source to its end one block at a time,
 * checking the position after each read to find the end, a stalled source or a failed sink write.
 */
#include "audio/StreamCopy.h"

namespace audio {

std::string_view CopyResultText(CopyResult result) {
    switch (result) {
        case CopyResult::kCopied:
            return "copied";
        case CopyResult::kCancelled:
            return "cancelled";
        case CopyResult::kNoSource:
            return "the audio cannot be read";
        case CopyResult::kNoSink:
            return "the file cannot be created";
        case CopyResult::kUnconvertible:
            return "its channels or sample rate cannot be converted to the target's";
        case CopyResult::kStalled:
            return "the audio stream stopped advancing";
        case CopyResult::kWriteFailed:
            return "the file cannot be written (is the disk full?)";
    }
    // Reached only for a value outside the enum's named results.
    return "failed";
}

CopyResult CopyToEnd(AudioSource& source, AudioSink& sink, std::span<Sample> buffer,
                     const CopyStep& step) {
    constexpr int kBlock = kMaxBlockFrames;
    // A buffer too small for one block of all channels is reported as kNoSource.
    if (buffer.size() < static_cast<size_t>(kBlock) * static_cast<size_t>(source.Channels()))
        return CopyResult::kNoSource;
    int64_t written = 0;
    int64_t position = source.GetPosition();
    for (;;) {
        if (step && !step(written)) return CopyResult::kCancelled;
        source.Read(buffer.data(), kBlock);
        const int64_t previous = position;
        position = source.GetPosition();
        // A read that does not advance the position would loop forever.
        if (position <= previous) return CopyResult::kStalled;
        const int64_t beyond = position - source.GetLength();
        // If the read leaves the position 300 frames past the length, only kBlock − 300 frames are
        // real and written.
        const int64_t frames = beyond >= 0 ? kBlock - beyond : kBlock;
        if (frames > 0) {
            sink.Write(buffer.data(), static_cast<int>(frames));
            written += frames;
            if (sink.WriteFailed()) return CopyResult::kWriteFailed;
        }
        if (beyond >= 0) return CopyResult::kCopied;
    }
}

}  // namespace audio
