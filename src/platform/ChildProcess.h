#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/StopQuery.h"
#include "platform/UniqueFd.h"

namespace platform {

// A program started with a fixed argument vector (no shell), whose standard input is a
// stream the caller writes; its standard output and error go nowhere. The input is a local
// stream socket, so writing to a program that has exited fails instead of raising SIGPIPE.
// A child still running when the object goes away is killed and collected.
class ChildProcess {
  public:
    // `arguments[0]` is the program's path. Nothing when it cannot be started.
    static std::optional<ChildProcess> Start(const std::vector<std::string>& arguments);

    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    // Writes all of `data` unless the child stops reading for `stallMs`, has gone, or `stop`
    // asks to end the wait.
    bool WriteInput(const char* data, size_t length, int stallMs, const StopQuery& stop);
    // Tells the child its input has ended.
    void CloseInput() { m_input.Reset(); }

    // Waits up to `timeoutMs` for the child to end; its exit status when it exited normally,
    // −1 when a signal ended it, nothing when it is still running (time-out or stop).
    std::optional<int> Wait(int timeoutMs, const StopQuery& stop);
    // Ends the child at once and collects it.
    void Kill();

  private:
    ChildProcess(pid_t pid, UniqueFd input) : m_pid(pid), m_input(std::move(input)) {}

    pid_t m_pid = -1;
    UniqueFd m_input;
};

}  // namespace platform
