#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <functional>
#include <type_traits>

namespace testing_support {

// Runs `body` in a child process that may not make any file longer than `limitBytes`: as on a
// full disk, writes past that fail (EFBIG; the signal that would end the process is ignored).
// What the body returns comes back through a pipe into `report`; false when the child did not
// deliver it. The child ends with _exit, so only what the body released reaches the files.
template <class Report>
bool RunWithFileSizeLimit(uint64_t limitBytes, const std::function<Report()>& body,
                          Report& report) {
    static_assert(std::is_trivially_copyable_v<Report>);
    int channel[2];
    if (::pipe(channel) != 0) return false;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{limitBytes, limitBytes};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(1);
        const Report seen = body();
        const bool sent = ::write(channel[1], &seen, sizeof seen) == sizeof seen;
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    const bool received = child > 0 && ::read(channel[0], &report, sizeof report) == sizeof report;
    ::close(channel[0]);
    int status = 0;
    const bool exited = child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                        WEXITSTATUS(status) == 0;
    return received && exited;
}

}  // namespace testing_support
