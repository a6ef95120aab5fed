#include "platform/HostResolver.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// Shared by the waiting caller and the lookup thread; whichever lets go last frees it.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::vector<NetAddress> addresses;
};

std::vector<NetAddress> LookUp(const std::string& host, uint16_t port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    const std::string service = std::to_string(port);
    addrinfo* found = nullptr;
    int status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    // A machine with only loopback configured has no "configured" address family at all.
    if (status == EAI_NONAME || status == EAI_ADDRFAMILY || status == EAI_NODATA) {
        hints.ai_flags = 0;
        status = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
    }
    std::vector<NetAddress> addresses;
    if (status != 0) return addresses;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family != AF_INET && a->ai_family != AF_INET6) continue;
        NetAddress address;
        if (a->ai_addrlen > address.storage.size()) continue;
        std::memcpy(address.storage.data(), a->ai_addr, a->ai_addrlen);
        address.length = a->ai_addrlen;
        address.family = a->ai_family;
        addresses.push_back(address);
    }
    ::freeaddrinfo(found);
    return addresses;
}

}  // namespace

std::vector<NetAddress> ResolveHost(const std::string& host, uint16_t port, int timeoutMs,
                                    const StopQuery& stop) {
    if (host.empty()) return {};
    auto lookup = std::make_shared<Lookup>();
    std::thread([lookup, host, port] {
        std::vector<NetAddress> addresses = LookUp(host, port);
        {
            std::lock_guard lock(lookup->mutex);
            lookup->addresses = std::move(addresses);
            lookup->finished = true;
        }
        lookup->done.notify_all();
    }).detach();

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock lock(lookup->mutex);
    while (!lookup->finished) {
        if (StopAsked(stop) || std::chrono::steady_clock::now() >= deadline) return {};
        lookup->done.wait_for(lock, std::chrono::milliseconds(kStopSliceMs));
    }
    return std::move(lookup->addresses);
}

std::string AddressText(const NetAddress& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (address.family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address.storage.data());
        ::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    } else if (address.family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address.storage.data());
        ::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    }
    return text;
}

bool IsNumericAddress(const std::string& host) {
    unsigned char address[sizeof(in6_addr)];
    return ::inet_pton(AF_INET, host.c_str(), address) == 1 ||
           ::inet_pton(AF_INET6, host.c_str(), address) == 1;
}

}  // namespace platform
