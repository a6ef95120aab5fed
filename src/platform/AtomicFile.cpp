/*
 * Replaces a file's contents by writing them to a hidden temporary file in the same folder,
 * syncing it, then renaming it over the target. FileReplacement splits this into Prepare and
 * Commit: Commit needs a successful Prepare, and the destructor deletes any temporary file left
 * uncommitted. Symbolic links are followed first, so a link stays in place and the file it points
 * to is replaced.
 */
#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>

#include "platform/UniqueFd.h"

namespace platform {

namespace {

// Loops because write may take fewer bytes than asked. It retries on EINTR and treats a zero-byte
// write as a full disk, so the caller still gets an errno.
bool WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

// Keeps errno across clean-up calls that may change it.
struct ErrnoKeeper {
    int saved = errno;
    ~ErrnoKeeper() { errno = saved; }
};

}  // namespace

// umask() can only be read by setting it, which would race with other threads creating files.
mode_t CurrentUmask() {
    // The mask is read once and cached, so a later umask change is not seen. It defaults to 022
    // when /proc is unreadable or has no Umask line.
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

std::string FollowLinks(const std::string& path, bool* loop) {
    if (loop) *loop = false;
    std::filesystem::path current(path);
    // As many links as the kernel follows in one lookup.
    for (int hops = 0; hops < 40; ++hops) {
        char target[PATH_MAX];
        const ssize_t n = ::readlink(current.c_str(), target, sizeof target);
        // A path that is not a link (readlink fails) ends the walk at that path, as does a target
        // too long for the buffer.
        if (n < 0 || static_cast<size_t>(n) >= sizeof target) return current.string();
        const std::filesystem::path next(std::string(target, static_cast<size_t>(n)));
        // A relative target is resolved against the link's folder: a link /a/b pointing to c gives
        // /a/c.
        current = next.is_absolute() ? next : current.parent_path() / next;
    }
    if (loop) *loop = true;
    return path;
}

FileReplacement::~FileReplacement() {
    Discard();
}

void FileReplacement::Discard() {
    if (m_temporary.empty()) return;
    const ErrnoKeeper keep;
    ::unlink(m_temporary.c_str());
    m_temporary.clear();
}

bool FileReplacement::Prepare(const std::string& path, std::string_view data, Access access) {
    Discard();
    bool loop = false;
    m_target = FollowLinks(path, &loop);
    if (loop) {
        errno = ELOOP;
        return false;
    }
    // kPrivate gives owner read and write only. kKeep takes the existing file's permission bits,
    // or 0666 less the umask for a new file.
    mode_t mode = S_IRUSR | S_IWUSR;
    if (access == Access::kKeep) {
        mode = 0666 & ~CurrentUmask();
        struct stat old {};
        if (::stat(m_target.c_str(), &old) == 0) mode = old.st_mode & 07777;
    }
    const std::filesystem::path target(m_target);
    // Hidden, and not ending in the target's extension, so folder listings never pick it up.
    std::string temp =
        (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkostemp replaces the six X's in place and creates the file with mode 0600, which is why
    // fchmod follows.
    UniqueFd fd(::mkostemp(temp.data(), O_CLOEXEC));
    if (!fd) return false;
    m_temporary = temp;
    const bool ok = ::fchmod(fd.Get(), mode) == 0 && WriteAll(fd.Get(), data) &&
                    ::fdatasync(fd.Get()) == 0 && ::fstat(fd.Get(), &m_status) == 0;
    if (!ok) Discard();
    return ok;
}

bool FileReplacement::Commit(struct stat* written) {
    if (m_temporary.empty()) {
        errno = EINVAL;
        return false;
    }
    // Discard keeps the rename's errno for the caller while it deletes the temporary file.
    if (::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        Discard();
        return false;
    }
    // Cleared so that the destructor does not unlink the file that now has the target's name.
    m_temporary.clear();
    if (written) *written = m_status;
    return true;
}

bool ReplaceFileContents(const std::string& path, std::string_view data, struct stat* written) {
    FileReplacement replacement;
    return replacement.Prepare(path, data) && replacement.Commit(written);
}

bool ReplacePrivateFileContents(const std::string& path, std::string_view data) {
    FileReplacement replacement;
    return replacement.Prepare(path, data, FileReplacement::Access::kPrivate) &&
           replacement.Commit();
}

}  // namespace platform
