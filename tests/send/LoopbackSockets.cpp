#include "LoopbackSockets.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace mail_testing {

namespace {

sockaddr_in Loopback() {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

uint16_t BoundPort(int fd) {
    sockaddr_in address = Loopback();
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return 0;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    return ntohs(address.sin_port);
}

}  // namespace

uint16_t UnusedLoopbackPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    const uint16_t port = BoundPort(probe);
    ::close(probe);
    return port;
}

StuckListener::StuckListener() {
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    const uint16_t port = BoundPort(m_listener);
    if (port == 0 || ::listen(m_listener, 0) != 0) return;
    sockaddr_in address = Loopback();
    address.sin_port = htons(port);
    m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(m_filler, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return;
    m_port = port;
}

StuckListener::~StuckListener() {
    if (m_filler >= 0) ::close(m_filler);
    if (m_listener >= 0) ::close(m_listener);
}

}  // namespace mail_testing
