#include "platform/ThreadPriority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace platform {

namespace {

// The process's niceness when the program started; thread priorities are relative to it.
int ProcessNiceness() {
    static const int niceness = [] {
        errno = 0;
        const int value = ::getpriority(PRIO_PROCESS, 0);
        return errno == 0 ? value : 0;
    }();
    return niceness;
}

}  // namespace

int CurrentThreadId() {
    return static_cast<int>(::gettid());
}

void SetThreadPriority(int threadId, int relative) {
    if (threadId <= 0) return;
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), ProcessNiceness() - relative);
}

void RaiseProcessPriority() {
    const int base = ProcessNiceness();
    ::setpriority(PRIO_PROCESS, 0, base - 5);
}

}  // namespace platform
