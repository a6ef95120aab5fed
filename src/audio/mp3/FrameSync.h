#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/mp3/FrameHeader.h"

namespace audio::mp3 {

// How far the search for the next header may look: a frame's header must start within this
// many bytes of where it is expected, or the stream ends there.
inline constexpr size_t kHeaderSearchBytes = 1024;

// Looks for the first acceptable frame header among the first `starts` positions of
// `bytes` (whose `size` bytes must include the four of a header at each position tried).
// With `stream` given, a header only counts when it continues that stream: the same version
// and sample rate (anything else in a stream is taken for junk that looks like a header).
// Returns the header's offset, or −1.
ptrdiff_t FindFrameHeader(const uint8_t* bytes, size_t size, size_t starts,
                          const FrameHeader* stream, FrameHeader& found);

}  // namespace audio::mp3
