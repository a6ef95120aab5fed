#pragma once

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace testing_support {

// A folder nobody may add files to or remove files from while this object lives, as a
// read-only data folder is: for root (who may write anywhere) an immutable one (chattr +i),
// for others one without write permission. Locked() is false when that could not be done
// (a file system without the immutable attribute); the test should then skip.
class ReadOnlyFolder {
  public:
    explicit ReadOnlyFolder(std::string path) : m_path(std::move(path)) {
        m_locked = Run(::geteuid() == 0 ? "chattr +i" : "chmod a-w");
    }
    ~ReadOnlyFolder() { Unlock(); }
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool Locked() const { return m_locked; }
    void Unlock() {
        if (m_locked) Run(::geteuid() == 0 ? "chattr -i" : "chmod u+w");
        m_locked = false;
    }

  private:
    bool Run(const std::string& command) const {
        return std::system((command + " '" + m_path + "' 2>/dev/null").c_str()) == 0;
    }

    std::string m_path;
    bool m_locked = false;
};

// While this object lives, no file of this process may grow beyond `limitBytes`: writes past
// that fail with EFBIG, as they fail with ENOSPC on a full disk (the signal that would end
// the process is ignored meanwhile). Files already longer stay readable.
class FullDisk {
  public:
    explicit FullDisk(uint64_t limitBytes = 0) {
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_saved;
        limit.rlim_cur = limitBytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_previousHandler);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

  private:
    rlimit m_saved{};
    void (*m_previousHandler)(int) = nullptr;
};

}  // namespace testing_support
