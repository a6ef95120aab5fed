#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// How a server field reaches its server: plain FTP (a bare name, or "ftp://"), FTP with
// explicit TLS ("ftps://": AUTH TLS on the same port, the certificate checked against the
// system's trust store).
enum class FtpSecurity { kPlain, kExplicitTls };

struct FtpAddress {
    FtpSecurity security = FtpSecurity::kPlain;
    std::string host;  // a name or address; IPv6 without brackets
    uint16_t port = 21;

    // "ftp://host:port/" with IPv6 addresses in brackets.
    std::string RootUrl() const;
};

// Reads a recipient's server field: "host", "host:port", "[v6]:port", each optionally after
// "ftp://" or "ftps://" and before one "/". Surrounding blanks are ignored. Nothing for an
// empty host, a bad port, another scheme, a path, a user part or characters no host name has.
std::optional<FtpAddress> ParseFtpAddress(std::string_view server);

// The URL path of a server directory as the server should see it in one change of directory:
// relative to the log-on folder, or absolute when it begins with "/"; every byte but letters,
// digits and "-._~/" percent-encoded; ends in "/" unless empty. Nothing when the directory
// holds a control character (it would end the command that names it).
std::optional<std::string> FtpDirectoryPath(std::string_view directory);

// A file name in a URL: every byte but letters, digits and "-._~" percent-encoded.
std::string FtpEscape(std::string_view name);

}  // namespace platform
