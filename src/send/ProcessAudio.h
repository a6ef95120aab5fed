#pragma once

#include <string>

#include "audio/WaveFormat.h"
#include "send/ProgressSpan.h"
#include "send/SendResult.h"

namespace send {

// Writes `destination` as a WAV file in `format`, converting the dictation's audio in
// `source` to the format's channels and rate and limiting its level to what the format holds.
// Reports its progress through `progress` up to 1/1.1 (the rest belongs to what follows).
// Stopped when the worker is asked to stop between blocks; failed when the source cannot be
// read or the destination cannot be written, with a message for the author when the format
// cannot be encoded. The caller deletes the destination unless the result is kSent.
[[nodiscard]] SendResult ProcessAudio(const ProgressSpan& progress, const std::string& source,
                                      const std::string& destination,
                                      const audio::WaveFormat& format);

inline constexpr std::string_view kCodecMissingText =
    "Unable open temporary compressed wav file.\n\nThis might mean that you do not have the "
    "correct CODEC installed on your computer to compress the file.";

}  // namespace send
