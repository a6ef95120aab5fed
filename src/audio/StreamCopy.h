#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "audio/AudioSink.h"
#include "audio/AudioSource.h"

namespace audio {

// How a copy of audio from a source into a sink ended.
enum class CopyResult : uint8_t {
    kCopied,         // everything up to the source's end is in the sink
    kCancelled,      // the caller asked to stop
    kNoSource,       // the source is missing or invalid
    kNoSink,         // the sink is missing or invalid
    kUnconvertible,  // the source cannot be brought to the sink's channels or sample rate
    kStalled,        // the source's position stopped advancing, so its end would never come
    kWriteFailed,    // the sink could not store a block or be finished (a full disk)
};

// A short reason for messages: "the file cannot be written (is the disk full?)".
std::string_view CopyResultText(CopyResult result);

// Called before each block with the frames written so far; returning false cancels the copy.
using CopyStep = std::function<bool(int64_t framesWritten)>;

// Copies `source` from its position to its end into `sink`, a block of up to kMaxBlockFrames
// frames at a time through `buffer` (at least kMaxBlockFrames × the source's channels). Reads
// always fill a whole block, so the read that takes the position to or past the length holds
// only block − (position − length) real frames: that one is written short and ends the copy.
// The copy also ends, with kStalled, when a read leaves the position where it was (a broken
// source whose end would never come), and with kWriteFailed as soon as the sink reports a
// failed write. The caller checks that the two streams have the same channel count and
// finishes the sink. An empty `step` never cancels.
[[nodiscard]] CopyResult CopyToEnd(AudioSource& source, AudioSink& sink, std::span<Sample> buffer,
                                   const CopyStep& step);

}  // namespace audio
