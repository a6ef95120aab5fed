#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// An empty file with a unique name in the system's temporary folder ($TMPDIR or /tmp),
// readable by this account only. Removed when the object goes away unless released.
class TempFile {
  public:
    // Nothing when no file can be made there (errno tells why).
    static std::optional<TempFile> Create(std::string_view prefix = "tmp");

    TempFile(TempFile&& other) noexcept;
    TempFile& operator=(TempFile&& other) noexcept;
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile();

    const std::string& Path() const { return m_path; }
    // Keeps the file on disk; the caller removes it.
    std::string Release();

  private:
    explicit TempFile(std::string path) : m_path(std::move(path)) {}
    std::string m_path;
};

std::string TemporaryFolder();

}  // namespace platform
