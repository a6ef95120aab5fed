#pragma once

#include <atomic>

#include "platform/audio/AudioDevice.h"

namespace platform::audio {

// Owners poll `done` from their own threads without the device's lock, so it is written
// atomically: cleared when the device takes a buffer, and set last, with release order, when
// the device hands the buffer back, after everything else it wrote to the buffer.
inline void TakeBuffer(DeviceBuffer* buffer) {
    std::atomic_ref<bool>(buffer->done).store(false, std::memory_order_relaxed);
    buffer->queued = true;
}

inline void HandBackBuffer(DeviceBuffer* buffer) {
    buffer->queued = false;
    std::atomic_ref<bool>(buffer->done).store(true, std::memory_order_release);
}

}  // namespace platform::audio
