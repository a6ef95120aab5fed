#include "setup/PayloadLayout.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "platform/ProfileDocument.h"

namespace setup {

namespace {

constexpr std::array kEntries{
    InstallEntry{"", "orvane"},     InstallEntry{"", "orvane.html"}, InstallEntry{"", "Intro1.wav"},
    InstallEntry{"", "Intro2.wav"}, InstallEntry{"", "Intro3.wav"},  InstallEntry{"", "Intro4.wav"},
    InstallEntry{"", "Intro5.wav"},
};
static_assert(kEntries.size() <= kMaxInstallEntries);

}  // namespace

std::span<const InstallEntry> InstallEntries() {
    return kEntries;
}

std::string EntryDestination(const std::string& installFolder, const InstallEntry& entry) {
    const std::string_view key = entry.folderKey;
    if (key.empty() || platform::EqualsIgnoringCase(key, "ProgramFiles") ||
        platform::EqualsIgnoringCase(key, "DataFiles"))
        return installFolder + std::string(entry.fileName);
    return installFolder + std::string(key) + "/" + std::string(entry.fileName);
}

void AppendLittleEndian32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

uint32_t ReadLittleEndian32(std::string_view bytes) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4 && i < bytes.size(); ++i)
        value |= uint32_t{static_cast<unsigned char>(bytes[i])} << (8 * i);
    return value;
}

uint32_t AddBytes(uint32_t sum, std::string_view data) {
    for (const char byte : data) sum += static_cast<unsigned char>(byte);
    return sum;
}

std::optional<PayloadTrailer> ParsePayloadTrailer(std::string_view tail, uint64_t fileSize,
                                                  size_t entryCount) {
    const uint64_t trailerBytes = TrailerBytes(entryCount);
    if (entryCount == 0 || entryCount > kMaxInstallEntries || fileSize < trailerBytes ||
        tail.size() < trailerBytes)
        return std::nullopt;
    tail.remove_prefix(tail.size() - trailerBytes);
    PayloadTrailer trailer;
    trailer.sizes.reserve(entryCount);
    for (size_t i = 0; i < entryCount; ++i) {
        trailer.sizes.push_back(ReadLittleEndian32(tail.substr(4 * i, 4)));
        trailer.total += trailer.sizes.back();  // 64 bits: 128 sizes cannot overflow it
    }
    trailer.checksum = ReadLittleEndian32(tail.substr(4 * entryCount, 4));
    trailer.marker = ReadLittleEndian32(tail.substr(4 * entryCount + 4, 4));
    // The entries fill the file up to the trailer, with no gap and nothing missing.
    if (trailer.total != fileSize - trailerBytes) return std::nullopt;
    return trailer;
}

std::optional<PayloadTrailer> ReadPayloadTrailer(int fd, size_t entryCount) {
    if (entryCount == 0 || entryCount > kMaxInstallEntries) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const auto fileSize = static_cast<uint64_t>(st.st_size);
    const uint64_t trailerBytes = TrailerBytes(entryCount);
    if (fileSize < trailerBytes) return std::nullopt;
    std::string tail(trailerBytes, '\0');
    size_t got = 0;
    while (got < tail.size()) {
        const ssize_t n = ::pread(fd, tail.data() + got, tail.size() - got,
                                  static_cast<off_t>(fileSize - trailerBytes + got));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return std::nullopt;
        got += static_cast<size_t>(n);
    }
    return ParsePayloadTrailer(tail, fileSize, entryCount);
}

std::string SerializePayloadTrailer(std::span<const uint32_t> sizes, uint32_t checksum,
                                    uint32_t marker) {
    std::string out;
    out.reserve(4 * (sizes.size() + 2));
    for (const uint32_t size : sizes) AppendLittleEndian32(out, size);
    AppendLittleEndian32(out, checksum);
    AppendLittleEndian32(out, marker);
    return out;
}

}  // namespace setup
