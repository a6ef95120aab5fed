#pragma once

#include <cstdint>
#include <vector>

namespace platform::audio {

// Faults a virtual device can be told to show, so that the code above it can be tried against
// a device that refuses to open, hangs or rejects buffers.
struct VirtualDeviceFaults {
    // Every open fails, as for a device another program holds.
    bool busy = false;
    // The next this many opens fail; each failed open uses one up.
    int refuseOpens = 0;
    // The sample rates the device takes; empty means any rate from 1 to 192000.
    std::vector<uint32_t> rates;
    // Time goes on but nothing moves: a capture device fills no buffer, a playback device
    // finishes none. Reset still hands every queued buffer back.
    bool stalled = false;
    // Capture: Add fails. Playback: Write fails.
    bool refusesBuffers = false;
    // Capture: at the next advance of the clock the started device gives up for good, as an
    // unplugged card does: it posts kCaptureFailedMessage once and fills nothing more.
    bool fails = false;
};

}  // namespace platform::audio
