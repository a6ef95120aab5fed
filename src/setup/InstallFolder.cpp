#include "setup/InstallFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/UniqueFd.h"
#include "setup/PayloadLayout.h"
#include "store/Installation.h"
#include "store/SettingsKeys.h"

namespace setup {

namespace {

using platform::RegistryScope;

bool WriteFully(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string InstallFolderPath() {
    return store::DefaultDataFolder();
}

bool CreateInstallFolder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return std::filesystem::is_directory(folder, ec);
}

bool RecordInstallFolder(const platform::Registry& registry, const std::string& folder) {
    const bool program =
        registry.WriteString(RegistryScope::kMachine, store::registry_keys::kFolders,
                             store::registry_keys::kProgramFiles, folder);
    const bool data = registry.WriteString(RegistryScope::kMachine, store::registry_keys::kFolders,
                                           store::registry_keys::kDataFiles, folder);
    return program && data;
}

std::optional<std::string> RecordedFolder(const platform::Registry& registry,
                                          std::string_view value) {
    auto folder =
        registry.ReadString(RegistryScope::kMachine, store::registry_keys::kFolders, value);
    if (!folder || folder->empty()) return std::nullopt;
    return store::WithTrailingSeparator(*folder);
}

bool RegisterUninstaller(const platform::Registry& registry, const std::string& uninstaller) {
    if (registry.KeyExists(RegistryScope::kMachine, kUninstallKey)) return true;
    const bool name = registry.WriteString(RegistryScope::kMachine, kUninstallKey,
                                           kDisplayNameValue, kDisplayName);
    const bool path = registry.WriteString(RegistryScope::kMachine, kUninstallKey,
                                           kUninstallStringValue, uninstaller);
    return name && path;
}

bool AppendMarker(const std::string& path, uint32_t marker) {
    platform::UniqueFd fd(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (!fd) return false;
    std::string bytes;
    AppendLittleEndian32(bytes, marker);
    return WriteFully(fd.Get(), bytes.data(), bytes.size()) && ::close(fd.Release()) == 0;
}

bool CopyFileReplacing(const std::string& from, const std::string& to) {
    platform::UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!in || ::fstat(in.Get(), &st) != 0) return false;
    std::string temporary = to + ".XXXXXX";
    platform::UniqueFd out(::mkstemp(temporary.data()));
    if (!out) return false;
    bool copied = ::fchmod(out.Get(), st.st_mode & 07777) == 0;
    char buffer[65536];
    while (copied) {
        const ssize_t n = ::read(in.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            copied = n == 0;
            break;
        }
        copied = WriteFully(out.Get(), buffer, static_cast<size_t>(n));
    }
    copied = copied && ::fsync(out.Get()) == 0 && ::close(out.Release()) == 0 &&
             ::rename(temporary.c_str(), to.c_str()) == 0;
    if (!copied) ::unlink(temporary.c_str());
    return copied;
}

void RemoveFolderFiles(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        struct stat st {};
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(st.st_mode))
            continue;
        ::unlinkat(dirFd, entry->d_name, 0);  // a file in use or protected simply stays
    }
    ::closedir(dir);
    ::rmdir(folder.c_str());  // stays while user folders are in it
}

}  // namespace setup
