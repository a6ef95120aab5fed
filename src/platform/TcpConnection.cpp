#include "platform/TcpConnection.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>

namespace platform {

TcpConnection::ConnectStatus TcpConnection::Connect(const std::vector<NetAddress>& addresses,
                                                    int timeoutMs, const StopQuery& stop) {
    bool anySocket = false;
    for (const NetAddress& address : addresses) {
        if (StopAsked(stop)) break;
        UniqueFd socket(::socket(address.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
        if (!socket) continue;
        anySocket = true;
        m_socket = std::move(socket);
        if (ConnectTo(address, timeoutMs, stop)) return ConnectStatus::kConnected;
        m_socket.Reset();
    }
    return anySocket ? ConnectStatus::kNotConnected : ConnectStatus::kNoSocket;
}

bool TcpConnection::ConnectTo(const NetAddress& address, int timeoutMs, const StopQuery& stop) {
    const auto* target = reinterpret_cast<const sockaddr*>(address.storage.data());
    int status;
    do status = ::connect(m_socket.Get(), target, static_cast<socklen_t>(address.length));
    while (status < 0 && errno == EINTR);
    if (status != 0) {
        if (errno != EINPROGRESS) return false;
        if (Wait(POLLOUT, timeoutMs, stop) != WaitResult::kReady) return false;
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(m_socket.Get(), SOL_SOCKET, SO_ERROR, &error, &length) != 0) return false;
        if (error != 0) return false;
    }
    // Commands are short and each waits for its reply: send them at once.
    const int on = 1;
    (void)::setsockopt(m_socket.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}

TcpConnection::Io TcpConnection::Send(const char* data, size_t length) {
    for (;;) {
        const ssize_t sent = ::send(m_socket.Get(), data, length, MSG_NOSIGNAL);
        if (sent >= 0) return {IoStatus::kDone, static_cast<size_t>(sent)};
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return {IoStatus::kWouldBlock, 0};
        return {IoStatus::kFailed, 0};
    }
}

TcpConnection::Io TcpConnection::Receive(char* buffer, size_t capacity) {
    for (;;) {
        const ssize_t got = ::recv(m_socket.Get(), buffer, capacity, 0);
        if (got > 0) return {IoStatus::kDone, static_cast<size_t>(got)};
        if (got == 0) return {IoStatus::kClosed, 0};
        if (errno == EINTR) continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK) return {IoStatus::kWouldBlock, 0};
        return {IoStatus::kFailed, 0};
    }
}

}  // namespace platform
