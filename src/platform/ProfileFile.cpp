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
    // The file exists but could not be read whole (no permission, out of descriptors, an I/O
    // error): it reads as empty and is never written, since writing would replace what it
    // holds with only the keys being set.
    bool unreadable = false;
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

bool ReadWhole(int fd, size_t size, std::string& out) {
    out.resize(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, out.data() + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    out.resize(done);
    return true;
}

// Brings the cached copy up to date with the disk. Called with the entry's lock held.
void Refresh(CachedFile& cached, const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (cached.loaded && !cached.stamp.exists) return;
        cached.doc = ProfileDocument();
        cached.stamp = FileStamp{};
        cached.loaded = true;
        return;
    }
    const FileStamp current = StampOf(st);
    if (cached.loaded && cached.stamp == current) return;

    cached.doc = ProfileDocument();
    cached.stamp = current;
    cached.loaded = true;
    cached.unreadable = false;
    if (!S_ISREG(st.st_mode) || static_cast<size_t>(st.st_size) > kMaxFileSize) return;
    // Until the file has been read whole, it is tried again at every access.
    cached.loaded = false;
    cached.unreadable = true;
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd) return;
    struct stat opened {};
    if (::fstat(fd.Get(), &opened) != 0 || static_cast<size_t>(opened.st_size) > kMaxFileSize)
        return;
    std::string text;
    ReadWhole(fd.Get(), static_cast<size_t>(opened.st_size), text);
    if (text.size() != static_cast<size_t>(opened.st_size)) return;
    cached.stamp = StampOf(opened);
    cached.doc = ProfileDocument::Parse(text);
    cached.loaded = true;
    cached.unreadable = false;
}

// Writes the document over the file atomically and remembers which version is on disk.
bool Replace(CachedFile& cached, const std::string& path) {
    struct stat written {};
    if (!ReplaceFileContents(path, cached.doc.Serialize(), &written)) return false;
    cached.stamp = StampOf(written);
    return true;
}

}  // namespace

bool Edit(const std::string& file, const std::function<bool(ProfileDocument&)>& change) {
    const std::string path = KeyFor(file);
    auto cached = TheCache().Get(path);
    std::lock_guard lock(cached->mutex);
    Refresh(*cached, path);
    if (cached->unreadable) return false;
    ProfileDocument edited = cached->doc;
    if (!change(edited)) return true;  // nothing to change
    std::swap(cached->doc, edited);
    if (Replace(*cached, path)) return true;
    std::swap(cached->doc, edited);  // keep what is on disk
    return false;
}

std::optional<std::string> Read(const std::string& file, std::string_view section,
                                std::string_view key) {
    const std::string path = KeyFor(file);
    auto cached = TheCache().Get(path);
    std::lock_guard lock(cached->mutex);
    Refresh(*cached, path);
    return cached->doc.Get(section, key);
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
