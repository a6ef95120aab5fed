#include "platform/FtpAddress.h"

#include <cctype>

namespace platform {

namespace {

constexpr std::string_view kPlainScheme = "ftp://";
constexpr std::string_view kTlsScheme = "ftps://";

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    return true;
}

bool IsUnreserved(unsigned char c) {
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

bool IsHostName(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    for (const char c : host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_')
            return false;
    return true;
}

bool IsIpv6(std::string_view host) {
    if (host.size() < 2 || host.find(':') == std::string_view::npos) return false;
    for (const char c : host)
        if (!std::isxdigit(static_cast<unsigned char>(c)) && c != ':' && c != '.') return false;
    return true;
}

std::optional<uint16_t> ParsePort(std::string_view text) {
    if (text.empty() || text.size() > 5) return std::nullopt;
    uint32_t port = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        port = port * 10 + static_cast<uint32_t>(c - '0');
    }
    if (port == 0 || port > 65535) return std::nullopt;
    return static_cast<uint16_t>(port);
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

}  // namespace

std::string FtpAddress::RootUrl() const {
    const bool v6 = host.find(':') != std::string::npos;
    return "ftp://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port) + "/";
}

std::optional<FtpAddress> ParseFtpAddress(std::string_view server) {
    server = Trimmed(server);
    FtpAddress address;
    if (StartsWithIgnoringCase(server, kTlsScheme)) {
        address.security = FtpSecurity::kExplicitTls;
        server.remove_prefix(kTlsScheme.size());
    } else if (StartsWithIgnoringCase(server, kPlainScheme)) {
        server.remove_prefix(kPlainScheme.size());
    }
    if (!server.empty() && server.back() == '/') server.remove_suffix(1);

    std::string_view host = server;
    std::string_view port;
    if (!server.empty() && server.front() == '[') {
        const size_t close = server.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = server.substr(1, close - 1);
        const std::string_view rest = server.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':') return std::nullopt;
            port = rest.substr(1);
            if (port.empty()) return std::nullopt;
        }
        if (!IsIpv6(host)) return std::nullopt;
    } else if (const size_t colon = server.find(':'); colon != std::string_view::npos) {
        // More than one colon: an IPv6 address without a port.
        if (server.find(':', colon + 1) != std::string_view::npos) {
            if (!IsIpv6(server)) return std::nullopt;
        } else {
            host = server.substr(0, colon);
            port = server.substr(colon + 1);
            if (port.empty()) return std::nullopt;
            if (!IsHostName(host)) return std::nullopt;
        }
    } else if (!IsHostName(host)) {
        return std::nullopt;
    }
    if (!port.empty()) {
        const std::optional<uint16_t> number = ParsePort(port);
        if (!number) return std::nullopt;
        address.port = *number;
    }
    address.host = std::string(host);
    return address;
}

std::string FtpEscape(std::string_view name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsUnreserved(byte)) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 15]);
        }
    }
    return out;
}

std::optional<std::string> FtpDirectoryPath(std::string_view directory) {
    for (const char c : directory)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return std::nullopt;
    if (directory.empty()) return std::string();
    // "/" stays the root; other final separators would name an empty last folder.
    const bool absolute = directory.front() == '/';
    while (directory.size() > 1 && directory.back() == '/') directory.remove_suffix(1);
    std::string path = absolute ? "%2F" : "";
    if (absolute) directory.remove_prefix(1);
    size_t start = 0;
    while (start <= directory.size()) {
        const size_t slash = std::min(directory.find('/', start), directory.size());
        path += FtpEscape(directory.substr(start, slash - start));
        if (slash < directory.size()) path += '/';
        start = slash + 1;
    }
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

}  // namespace platform
