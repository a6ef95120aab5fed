#pragma once

#include <cstddef>
#include <vector>

#include "platform/FdWait.h"
#include "platform/HostResolver.h"
#include "platform/UniqueFd.h"

namespace platform {

// A connected, non-blocking TCP stream. Sending never raises SIGPIPE; a peer that went away
// shows as kFailed. Moves, does not copy; closes on destruction.
class TcpConnection {
  public:
    enum class ConnectStatus { kConnected, kNoSocket, kNotConnected };
    enum class IoStatus { kDone, kWouldBlock, kClosed, kFailed };
    struct Io {
        IoStatus status;
        size_t bytes;
    };

    TcpConnection() = default;

    // Tries the addresses in order, each for at most `timeoutMs`, and keeps the first that
    // connects. kNoSocket when no socket could be made for any of them; kNotConnected when
    // every attempt was refused or timed out, or `stop` asked to end the wait.
    ConnectStatus Connect(const std::vector<NetAddress>& addresses, int timeoutMs,
                          const StopQuery& stop);

    // One non-blocking send or receive.
    Io Send(const char* data, size_t length);
    Io Receive(char* buffer, size_t capacity);
    // Waits for the connection to take more bytes (POLLOUT) or to have some (POLLIN).
    WaitResult Wait(short events, int timeoutMs, const StopQuery& stop) const {
        return WaitForDescriptor(m_socket.Get(), events, timeoutMs, stop);
    }

    bool IsOpen() const { return static_cast<bool>(m_socket); }
    void Close() { m_socket.Reset(); }

  private:
    bool ConnectTo(const NetAddress& address, int timeoutMs, const StopQuery& stop);

    UniqueFd m_socket;
};

}  // namespace platform
