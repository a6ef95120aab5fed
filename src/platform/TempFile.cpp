#include "platform/TempFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <utility>

namespace platform {

std::string TemporaryFolder() {
    const char* dir = std::getenv("TMPDIR");
    std::string folder = (dir && dir[0] == '/') ? dir : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::optional<TempFile> TempFile::Create(std::string_view prefix) {
    std::string path = TemporaryFolder() + "/" + std::string(prefix) + "XXXXXX";
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    ::close(fd);
    return TempFile(std::move(path));
}

TempFile::TempFile(TempFile&& other) noexcept : m_path(std::exchange(other.m_path, {})) {}

TempFile& TempFile::operator=(TempFile&& other) noexcept {
    if (this != &other) {
        if (!m_path.empty()) ::unlink(m_path.c_str());
        m_path = std::exchange(other.m_path, {});
    }
    return *this;
}

TempFile::~TempFile() {
    if (!m_path.empty()) ::unlink(m_path.c_str());
}

std::string TempFile::Release() {
    return std::exchange(m_path, {});
}

}  // namespace platform
