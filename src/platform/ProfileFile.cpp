#include "platform/ProfileFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "platform/AtomicFile.h"
#include "platform/ProfileDocument.h"
#include "platform/UniqueFd.h"

namespace platform::profile {

namespace {

// What identifies one version of a file on disk. Every write of ours renames a new file into
// place, so the inode changes; an edit in place by another program changes size or time.
struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = -1;
    timespec modified{};
    bool exists = false;

    bool operator==(const FileStamp& o) const {
        return exists == o.exists && device == o.device && inode == o.inode && size == o.size &&
               modified.tv_sec == o.modified.tv_sec && modified.tv_nsec == o.modified.tv_nsec;
    }
};

FileStamp StampOf(const struct stat& st) {
    return FileStamp{st.st_dev, st.st_ino, st.st_size, st.st_mtim, true};
}

struct CachedFile {
    std::mutex mutex;
    bool loaded = false;
    // Why the file is not written, as an errno value (0: it may be). A file that exists but
    // could not be read whole (no permission, an I/O error) or is too large to be a profile
    // file reads as empty and is never written, since writing would replace what it holds
    // with only the keys being set.
    int refusal = 0;
    FileStamp stamp;
    ProfileDocument doc;
};

// A bounded map of parsed files; entries not in use are dropped when it grows too large.
class Cache {
  public:
    std::shared_ptr<CachedFile> Get(const std::string& path) {
        std::lock_guard lock(m_mutex);
        auto& entry = m_files[path];
        if (!entry) {
            if (m_files.size() > kMaxEntries) Trim();
            entry = std::make_shared<CachedFile>();
        }
        return entry;
    }

  private:
    static constexpr size_t kMaxEntries = 512;
    void Trim() {
        for (auto it = m_files.begin(); it != m_files.end();) {
            if (it->second && it->second.use_count() == 1)
                it = m_files.erase(it);
            else
                ++it;
        }
    }
    std::mutex m_mutex;
    std::unordered_map<std::string, std::shared_ptr<CachedFile>> m_files;
};

Cache& TheCache() {
    static Cache cache;
    return cache;
}

// Cache key: the absolute, normalised path. Most callers pass such paths already, which is
// checked cheaply because every read goes through here.
std::string KeyFor(const std::string& file) {
    const std::string_view path = file;
    const bool plain =
        !path.empty() && path.front() == '/' && path.find("//") == std::string_view::npos &&
        path.find("/./") == std::string_view::npos && path.find("/../") == std::string_view::npos &&
        !path.ends_with("/.") && !path.ends_with("/..");
    if (plain) return file;
    std::error_code ec;
    auto absolute = std::filesystem::absolute(file, ec);
    return ec ? file : absolute.lexically_normal().string();
}

// False on a read error or when the file turned out shorter than its size (changed while
// read: the next access tries again).
bool ReadWhole(int fd, size_t size, std::string& out) {
    out.resize(size);
    size_t done = 0;
    errno = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, out.data() + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    out.resize(done);
    return done == size;
}

// Brings the cached copy up to date with the disk. Called with the entry's lock held.
void Refresh(CachedFile& cached, const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (cached.loaded && !cached.stamp.exists) return;
        cached.doc = ProfileDocument();
        cached.stamp = FileStamp{};
        cached.loaded = true;
        cached.refusal = 0;
        return;
    }
    const FileStamp current = StampOf(st);
    if (cached.loaded && cached.stamp == current) return;

    cached.doc = ProfileDocument();
    cached.stamp = current;
    cached.loaded = true;
    cached.refusal = 0;
    // Not a file at all (a folder): the replacing rename fails and says why.
    if (!S_ISREG(st.st_mode)) return;
    if (static_cast<size_t>(st.st_size) > kMaxFileSize) {
        cached.refusal = EFBIG;
        return;
    }
    // Until the file has been read whole, it is tried again at every access.
    cached.loaded = false;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) {
        cached.refusal = errno;
        return;
    }
    struct stat opened {};
    if (::fstat(fd.Get(), &opened) != 0) {
        cached.refusal = errno;
        return;
    }
    if (static_cast<size_t>(opened.st_size) > kMaxFileSize) {
        cached.refusal = EFBIG;
        return;
    }
    std::string text;
    if (!ReadWhole(fd.Get(), static_cast<size_t>(opened.st_size), text)) {
        cached.refusal = errno != 0 ? errno : EIO;
        return;
    }
    cached.stamp = StampOf(opened);
    cached.doc = ProfileDocument::Parse(text);
    cached.loaded = true;
}

thread_local int t_lastWriteError = 0;

bool Fail(int error) {
    t_lastWriteError = error;
    return false;
}

}  // namespace

bool Edit(const std::string& file, const std::function<bool(ProfileDocument&)>& change) {
    const std::string path = KeyFor(file);
    auto cached = TheCache().Get(path);
    // The lock is held only to copy the document and to put the new file in place, never
    // while the new file is written and flushed, so a reader or writer on another thread does
    // not wait for the disk. A writer that finds the file changed meanwhile applies its change
    // again to the newer version, so no write is lost.
    for (;;) {
        ProfileDocument edited;
        FileStamp base;
        {
            std::lock_guard lock(cached->mutex);
            Refresh(*cached, path);
            if (cached->refusal != 0) return Fail(cached->refusal);
            edited = cached->doc;
            base = cached->stamp;
        }
        if (!change(edited)) {
            t_lastWriteError = 0;
            return true;  // nothing to change
        }
        FileReplacement replacement;
        if (!replacement.Prepare(path, edited.Serialize())) return Fail(errno);
        std::lock_guard lock(cached->mutex);
        Refresh(*cached, path);
        if (!(cached->stamp == base)) continue;  // written by another thread meanwhile
        struct stat written {};
        if (!replacement.Commit(&written)) return Fail(errno);
        cached->doc = std::move(edited);
        cached->stamp = StampOf(written);
        t_lastWriteError = 0;
        return true;
    }
}

int LastWriteError() {
    return t_lastWriteError;
}

std::optional<std::string> Read(const std::string& file, std::string_view section,
                                std::string_view key) {
    const std::string path = KeyFor(file);
    auto cached = TheCache().Get(path);
    std::lock_guard lock(cached->mutex);
    Refresh(*cached, path);
    return cached->doc.Get(section, key);
}

ProfileDocument ReadDocument(const std::string& file) {
    const std::string path = KeyFor(file);
    auto cached = TheCache().Get(path);
    std::lock_guard lock(cached->mutex);
    Refresh(*cached, path);
    return cached->doc;
}

bool Write(const std::string& file, std::string_view section, std::string_view key,
           std::string_view value) {
    return Edit(file, [&](ProfileDocument& doc) {
        if (doc.Get(section, key) == value) return false;
        doc.Set(section, key, value);
        return true;
    });
}

bool Remove(const std::string& file, std::string_view section, std::string_view key) {
    return Edit(file, [&](ProfileDocument& doc) { return doc.Remove(section, key); });
}

bool RemoveSection(const std::string& file, std::string_view section) {
    return Edit(file, [&](ProfileDocument& doc) { return doc.RemoveSection(section); });
}

void Flush(const std::string& file) {
    const std::string path = KeyFor(file);
    auto cached = TheCache().Get(path);
    std::lock_guard lock(cached->mutex);
    cached->loaded = false;
}

}  // namespace platform::profile
