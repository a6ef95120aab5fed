#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/UniqueFd.h"

namespace platform {

namespace {

bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

// umask() can only be read by setting it, which would race with other threads creating files.
mode_t CurrentUmask() {
    static const mode_t mask = [] {
        mode_t value = 022;
        if (FILE* f = std::fopen("/proc/self/status", "re")) {
            char line[256];
            while (std::fgets(line, sizeof line, f)) {
                unsigned int parsed = 0;
                if (std::sscanf(line, "Umask: %o", &parsed) == 1) {
                    value = static_cast<mode_t>(parsed);
                    break;
                }
            }
            std::fclose(f);
        }
        return value;
    }();
    return mask;
}

namespace {

// Writes `data` to a hidden temporary file beside `path` with `mode`, flushes it and renames
// it over `path`.
bool ReplaceWithMode(const std::string& path, std::string_view data, mode_t mode,
                     struct stat* written) {
    const std::filesystem::path target(path);
    // Hidden, and not ending in the target's extension, so folder listings never pick it up.
    std::string temp =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd) return false;
    struct stat status {};
    const bool ok = ::fchmod(fd.Get(), mode) == 0 && WriteAll(fd.Get(), data) &&
                    ::fdatasync(fd.Get()) == 0 && ::fstat(fd.Get(), &status) == 0 &&
                    ::rename(temp.c_str(), path.c_str()) == 0;
    if (!ok) {
        ::unlink(temp.c_str());
        return false;
    }
    if (written) *written = status;
    return true;
}

}  // namespace

bool ReplaceFileContents(const std::string& path, std::string_view data, struct stat* written) {
    mode_t mode = 0666 & ~CurrentUmask();
    struct stat old {};
    if (::stat(path.c_str(), &old) == 0) mode = old.st_mode & 07777;
    return ReplaceWithMode(path, data, mode, written);
}

bool ReplacePrivateFileContents(const std::string& path, std::string_view data) {
    return ReplaceWithMode(path, data, S_IRUSR | S_IWUSR, nullptr);
}

}  // namespace platform
