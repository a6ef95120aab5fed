#include "platform/FdWait.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace platform {

WaitResult WaitForDescriptor(int fd, short events, int timeoutMs, const StopQuery& stop) {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        if (StopAsked(stop)) return WaitResult::kStopped;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        const int slice = static_cast<int>(std::clamp<long long>(left, 0, kStopSliceMs));
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, slice);
        if (ready > 0) return (entry.revents & POLLNVAL) ? WaitResult::kFailed : WaitResult::kReady;
        if (ready < 0 && errno != EINTR) return WaitResult::kFailed;
        if (ready == 0 && left <= 0) return WaitResult::kTimedOut;
    }
}

}  // namespace platform
