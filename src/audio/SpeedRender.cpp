#include "audio/SpeedRender.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "audio/FrameTicks.h"
#include "audio/SpeedChanger.h"

namespace audio {

namespace {

// The most output a render can need: the glide, then the recording and whatever the glide
// walked away from it, at the slowest speed that can hold after the glide (steps are whole
// frames per segment, truncated), and a few segments for the ends.
int64_t MaxOutputFrames(int64_t recordingFrames, int segmentFrames, int64_t glideFrames,
                        double endSpeed, double startSpeed) {
    const double slowest = glideFrames > 0 ? std::min(std::fabs(startSpeed), std::fabs(endSpeed))
                                           : std::fabs(startSpeed);
    const double fastest = std::max(std::fabs(startSpeed), std::fabs(endSpeed));
    const double stepFrames = std::max(1.0, std::floor(segmentFrames * slowest));
    const double distance = static_cast<double>(recordingFrames) + glideFrames * fastest;
    const double frames = glideFrames + distance / stepFrames * segmentFrames + 4.0 * segmentFrames;
    return static_cast<int64_t>(std::min(frames, 1e15));
}

}  // namespace

CopyResult RenderAtSpeed(const AudioSourcePtr& recording, AudioSink& sink, int32_t glideTicks,
                         double endSpeed, double startSpeed) {
    if (!recording || !recording->IsValid()) return CopyResult::kNoSource;
    if (!sink.IsValid()) return CopyResult::kNoSink;
    if (sink.Channels() != recording->Channels()) return CopyResult::kUnconvertible;

    const int64_t length = recording->GetLength();
    recording->Seek(startSpeed < 0 ? static_cast<int32_t>(length) : 0);
    SpeedChanger filter(recording, glideTicks, endSpeed, startSpeed);
    if (!filter.IsValid()) return CopyResult::kUnconvertible;

    const int channels = recording->Channels();
    const int segment = filter.SegmentSamples() / channels;  // frames
    const int64_t glideFrames =
        glideTicks > 0 ? TicksToFrames(glideTicks, recording->SampleRate()) : 0;
    const int64_t limit = MaxOutputFrames(length, segment, glideFrames, endSpeed, startSpeed);
    // Whole segments gathered into blocks of up to kMaxBlockFrames for the sink.
    const int perBlock = std::max(1, kMaxBlockFrames / segment);
    std::vector<Sample> block(static_cast<size_t>(perBlock) * segment * channels);
    int64_t written = 0;
    int gathered = 0;
    const auto flush = [&] {
        if (gathered > 0) sink.Write(block.data(), gathered * segment);
        written += static_cast<int64_t>(gathered) * segment;
        gathered = 0;
        return !sink.WriteFailed();
    };
    for (;;) {
        Sample* place = block.data() + static_cast<size_t>(gathered) * segment * channels;
        // One whole segment. The position is the frame now fading in, which runs on through
        // the segment's new stretch: afterwards it stands one segment past the stretch's start.
        filter.Read(place, segment);
        const int64_t start = int64_t{filter.GetPosition()} - segment;
        if (start >= length || start + segment <= 0) break;
        if (written + (gathered + 1) * int64_t{segment} > limit) {
            return flush() ? CopyResult::kStalled : CopyResult::kWriteFailed;
        }
        if (++gathered == perBlock && !flush()) return CopyResult::kWriteFailed;
    }
    return flush() ? CopyResult::kCopied : CopyResult::kWriteFailed;
}

}  // namespace audio
