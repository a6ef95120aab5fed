/*
 * Scans bytes for the next acceptable Layer III header, jumping between 0xFF bytes with memchr and
 * checking each candidate with ParseFrameHeader, optionally against an established stream's
 * version and rate.
 */
#include "audio/mp3/FrameSync.h"

#include <algorithm>
#include <cstring>

namespace audio::mp3 {

ptrdiff_t FindFrameHeader(const uint8_t* bytes, size_t size, size_t starts,
                          const FrameHeader* stream, FrameHeader& found) {
    if (size < kHeaderBytes) return -1;
    // Only positions whose four header bytes fit: size 10 with starts 1024 allows positions 0 … 6.
    const size_t last = std::min(starts, size - kHeaderBytes + 1);
    for (size_t at = 0; at < last; ++at) {
        // Skip quickly to the next byte that can start a frame sync.
        const void* sync = std::memchr(bytes + at, 0xFF, last - at);
        if (!sync) break;
        // The loop's increment then resumes just after a rejected sync byte.
        at = static_cast<size_t>(static_cast<const uint8_t*>(sync) - bytes);
        FrameHeader header;
        if (!ParseFrameHeader(bytes + at, header)) continue;
        if (stream && (header.version != stream->version ||
                       header.sampleRateIndex != stream->sampleRateIndex)) {
            continue;
        }
        found = header;
        return static_cast<ptrdiff_t>(at);
    }
    return -1;
}

}  // namespace audio::mp3
