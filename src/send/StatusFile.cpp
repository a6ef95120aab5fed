#include "send/StatusFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

#include "audio/LittleEndian.h"
#include "platform/UniqueFd.h"
#include "store/DictationFiles.h"
#include "store/ProfileValues.h"

namespace send {

namespace {

// Records read at a time.
constexpr size_t kRecordsPerRead = 4096;

bool IsInfoFileName(std::string_view name) {
    return name.size() > 4 && name.substr(name.size() - 4) == ".dat" && name.front() != '.';
}

// The info files of the folder by the number they hold.
std::unordered_map<uint32_t, std::vector<std::string>> InfoFilesByNumber(
    const std::string& folder) {
    std::unordered_map<uint32_t, std::vector<std::string>> files;
    std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), ::closedir);
    if (!dir) return files;
    while (const dirent* entry = ::readdir(dir.get())) {
        if (!IsInfoFileName(entry->d_name)) continue;
        const std::string info = folder + entry->d_name;
        const auto number = static_cast<uint32_t>(
            store::ReadInt(info, store::info_dat::kSection, store::info_dat::kNumber, 0));
        files[number].push_back(info);
    }
    return files;
}

bool ReadFully(int fd, char* buffer, size_t size) {
    while (size > 0) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buffer += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string StatusText(std::string_view textBytes) {
    const std::string_view usable = textBytes.substr(0, kStatusTextBytes - 1);
    return std::string(usable.substr(0, usable.find('\0')));
}

int ApplyStatusFile(const std::string& path, const std::string& sentFolder) {
    // A pipe or device put where the file should be is not waited on.
    platform::UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!fd || ::fstat(fd.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    const auto size = static_cast<uint64_t>(info.st_size);
    if (size < kStatusHeaderBytes + kStatusRecordBytes) return 0;
    char header[kStatusHeaderBytes] = {};
    if (!ReadFully(fd.Get(), header, sizeof header)) return 0;
    if (audio::LoadLe32(reinterpret_cast<const uint8_t*>(header)) != 0) return 0;

    const auto files = InfoFilesByNumber(sentFolder);
    std::unordered_map<uint32_t, std::string> latest;
    uint64_t remaining = (size - kStatusHeaderBytes) / kStatusRecordBytes;
    std::vector<char> block(kRecordsPerRead * kStatusRecordBytes);
    while (remaining > 0) {
        const size_t records = remaining < kRecordsPerRead ? remaining : kRecordsPerRead;
        // A file cut short while it is read gives what was read before.
        if (!ReadFully(fd.Get(), block.data(), records * kStatusRecordBytes)) break;
        for (size_t i = 0; i < records; ++i) {
            const char* record = block.data() + i * kStatusRecordBytes;
            const uint32_t number = audio::LoadLe32(reinterpret_cast<const uint8_t*>(record));
            if (files.count(number) == 0) continue;
            latest[number] = StatusText(std::string_view(record + 4, kStatusTextBytes));
        }
        remaining -= records;
    }

    int written = 0;
    for (const auto& [number, text] : latest) {
        for (const std::string& file : files.at(number)) {
            if (store::WriteText(file, store::info_dat::kSection, store::info_dat::kSendStatus,
                                 text))
                ++written;
            store::FlushProfile(file);
        }
    }
    return written;
}

std::string FolderStatusFileName(uint32_t userNumber) {
    char name[32];
    std::snprintf(name, sizeof name, "%.7u.sta", userNumber);
    return name;
}

std::string ServerStatusFileName(uint32_t userNumber) {
    return "s" + FolderStatusFileName(userNumber);
}

}  // namespace send
