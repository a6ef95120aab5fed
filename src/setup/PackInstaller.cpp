#include "setup/PackInstaller.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "platform/UniqueFd.h"
#include "setup/PayloadLayout.h"

namespace setup {

namespace {

std::string Cause(const std::string& path, const char* what, int error) {
    return path + " " + what + ": " + std::strerror(error);
}

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Appends one file to `out`, adding its bytes to the checksum; empty or why it failed.
std::string AppendFile(int out, const std::string& output, const std::string& path, uint32_t& size,
                       uint32_t& checksum) {
    platform::UniqueFd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!in) return Cause(path, "cannot be read", errno);
    uint64_t total = 0;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(in.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Cause(path, "cannot be read", errno);
        if (n == 0) break;
        total += static_cast<uint64_t>(n);
        if (total > std::numeric_limits<uint32_t>::max()) return path + " is larger than 4 GiB";
        const std::string_view piece(buffer, static_cast<size_t>(n));
        checksum = AddBytes(checksum, piece);
        if (!WriteAll(out, piece)) return Cause(output, "cannot be written", errno);
    }
    size = static_cast<uint32_t>(total);
    return {};
}

}  // namespace

std::string PackInstaller(const std::string& output, const std::vector<std::string>& files) {
    if (files.size() != InstallEntries().size())
        return "an installer holds " + std::to_string(InstallEntries().size()) +
               " files (the program first), not " + std::to_string(files.size());
    std::string temporary = output + ".XXXXXX";
    platform::UniqueFd out(::mkstemp(temporary.data()));
    if (!out) return Cause(output, "cannot be written", errno);
    std::vector<uint32_t> sizes(files.size());
    uint32_t checksum = 0;
    std::string error;
    for (size_t i = 0; i < files.size() && error.empty(); ++i)
        error = AppendFile(out.Get(), output, files[i], sizes[i], checksum);
    if (error.empty() &&
        (!WriteAll(out.Get(), SerializePayloadTrailer(sizes, checksum, kInstallerMarker)) ||
         ::fchmod(out.Get(), 0755) != 0 || ::fsync(out.Get()) != 0 || ::close(out.Release()) != 0 ||
         ::rename(temporary.c_str(), output.c_str()) != 0))
        error = Cause(output, "cannot be written", errno);
    if (!error.empty()) ::unlink(temporary.c_str());
    return error;
}

}  // namespace setup
