#pragma once

#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/UniqueFd.h"

// A property every input must keep; a broken one ends the run as a crash would, so that the
// fuzzer keeps the input that broke it.
#define FUZZ_CHECK(condition)                                                          \
    do {                                                                               \
        if (!(condition)) {                                                            \
            std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", __FILE__, __LINE__, \
                         #condition);                                                  \
            std::abort();                                                              \
        }                                                                              \
    } while (false)

namespace fuzz {

// The input as a file that lives in memory, so a reader goes through the same file calls as
// for a file on disk without the disk being touched.
class MemoryFile {
  public:
    MemoryFile(const uint8_t* data, size_t size)
        : m_file(::memfd_create("fuzz-input", MFD_CLOEXEC)) {
        while (m_file && size > 0) {
            const ssize_t put = ::write(m_file.Get(), data, size);
            if (put <= 0) {
                m_file.Reset();
                break;
            }
            data += put;
            size -= static_cast<size_t>(put);
        }
    }
    bool Ok() const { return static_cast<bool>(m_file); }
    std::string Path() const { return "/proc/self/fd/" + std::to_string(m_file.Get()); }

  private:
    platform::UniqueFd m_file;
};

// A folder of the process's own for targets that write files, in memory (/dev/shm) where the
// machine has it so that the writers' flushes cost nothing; removed when the process ends.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::error_code error;
        const std::filesystem::path base = ::access("/dev/shm", W_OK) == 0
                                               ? std::filesystem::path("/dev/shm")
                                               : std::filesystem::temp_directory_path(error);
        std::string pattern = (base / "orvane-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::perror("fuzz: cannot create a scratch folder");
            std::abort();
        }
        m_path = pattern + "/";
    }
    ~ScratchFolder() {
        std::error_code error;
        std::filesystem::remove_all(m_path, error);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder with a trailing "/", or a path below it.
    std::string Path(const std::string& name = {}) const { return m_path + name; }

  private:
    std::string m_path;
};

}  // namespace fuzz
