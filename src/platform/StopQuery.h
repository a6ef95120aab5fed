#pragma once

#include <functional>

namespace platform {

// Asked between slices of every network and process wait: true ends the wait early. Empty
// means no one will ask to stop.
using StopQuery = std::function<bool()>;

inline bool StopAsked(const StopQuery& stop) {
    return stop && stop();
}

// The longest a wait runs before it asks again, so a stop is seen within this many
// milliseconds.
inline constexpr int kStopSliceMs = 50;

}  // namespace platform
