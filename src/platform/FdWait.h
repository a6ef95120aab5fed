#pragma once

#include "platform/StopQuery.h"

namespace platform {

enum class WaitResult { kReady, kTimedOut, kStopped, kFailed };

// Waits until the descriptor is ready for `events` (POLLIN, POLLOUT) or reports an error or
// hang-up (which counts as ready: the next call tells what happened), at most `timeoutMs`,
// asking `stop` between slices of at most kStopSliceMs.
WaitResult WaitForDescriptor(int fd, short events, int timeoutMs, const StopQuery& stop);

}  // namespace platform
