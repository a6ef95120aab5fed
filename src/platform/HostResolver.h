#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/StopQuery.h"

namespace platform {

// One address a stream socket can connect to: the bytes of a socket address (kept as bytes
// so that this header does not bring in the socket declarations).
struct NetAddress {
    alignas(8) std::array<unsigned char, 128> storage{};
    unsigned length = 0;
    int family = 0;
};

// Looks up a host name or a numeric IPv4 or IPv6 address and gives the addresses to connect
// to at `port`, in the resolver's order (IPv6 and IPv4 alike). Nothing when the name cannot
// be resolved, the time-out passes or `stop` asks to end the wait.
//
// The system resolver cannot be interrupted, so the lookup runs on a thread of its own; a
// lookup that is given up finishes there later and frees what it found.
//
// Throws std::system_error only when no thread can be started.
std::vector<NetAddress> ResolveHost(const std::string& host, uint16_t port, int timeoutMs,
                                    const StopQuery& stop);

// "192.0.2.1", "::1": for messages and tests.
std::string AddressText(const NetAddress& address);

// Whether the text is a numeric IPv4 or IPv6 address rather than a name.
bool IsNumericAddress(const std::string& host);

}  // namespace platform
