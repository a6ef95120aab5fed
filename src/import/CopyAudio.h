#pragma once

#include <functional>

#include "audio/AudioSink.h"
#include "audio/AudioSource.h"
#include "audio/StreamCopy.h"

namespace import {

// Called between blocks with the fraction copied so far; returning false cancels the copy.
using CopyProgress = std::function<bool(double fraction)>;

// Copies a whole source into a sink, converting it on the way to the sink's channel count,
// sample rate and full scale (in that order). Fails at once, writing nothing, when either
// stream is missing or invalid and when the converters cannot bring the source to the sink's
// channels and rate; fails when the progress callback cancels, when the stream stops advancing
// and as soon as the sink cannot store a block. A source whose length is an exact multiple of
// the block size is copied with its last block. The caller finishes the sink.
[[nodiscard]] audio::CopyResult CopyAudio(const audio::AudioSourcePtr& source,
                                          const audio::AudioSinkPtr& sink,
                                          const CopyProgress& progress);

}  // namespace import
