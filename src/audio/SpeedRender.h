#pragma once

#include <cstdint>

#include "audio/AudioSink.h"
#include "audio/AudioSource.h"
#include "audio/StreamCopy.h"

namespace audio {

// Plays a whole recording through a SpeedChanger into `sink`, as a player would hear it at that
// speed: forwards from the recording's start, or backwards from its end when the start speed is
// negative, gliding to `endSpeed` over `glideTicks` of output as the filter does.
//
// The filter's positions are frames of the recording, not of the output, so the render goes
// segment by segment and ends before the first segment whose new stretch lies wholly past the
// recording's end or before its start: the output holds about recording ÷ |speed| frames in
// whole segments (12.5 ms), the recording's first and last segments included. It is bounded
// by what the slowest speed and the glide could need, so it ends whatever the filter does
// (kStalled beyond that).
//
// kNoSource for a missing or invalid recording, kUnconvertible for a speed the filter does not
// play or a sink of another channel count, kWriteFailed as soon as the sink refuses a block.
// The recording is repositioned; the caller finishes the sink.
[[nodiscard]] CopyResult RenderAtSpeed(const AudioSourcePtr& recording, AudioSink& sink,
                                       int32_t glideTicks, double endSpeed, double startSpeed);

}  // namespace audio
