#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The installer file: the program image with the other files of an installation appended,
// then their sizes, a checksum and a marker. All numbers are unsigned 32-bit little-endian:
//
//   entry 0 (the program image, from offset 0) | entry 1 | … | entry N−1
//   size of entry 0 | … | size of entry N−1 | checksum | marker
//
// N is the length of the built-in entry table; the checksum is the sum of every entry byte
// (0 … 255) modulo 2^32. The file ends right after the marker. Pure: no file access except
// in ReadPayloadTrailer.
namespace setup {

// The last four bytes of the program file say which role it plays.
inline constexpr uint32_t kInstallerMarker = 0x0F0FF0F0;
inline constexpr uint32_t kUninstallerMarker = 0xF0F00F0F;
inline constexpr uint32_t kProgramMarker = 0;  // what an installed program ends with

inline constexpr size_t kMaxInstallEntries = 128;

// One file of the installation: where it goes (an empty key, "ProgramFiles" or "DataFiles"
// mean the install folder itself; any other key names a folder inside it) and its name.
struct InstallEntry {
    std::string_view folderKey;
    std::string_view fileName;
};

// The program image, the manual and the five narrations of the welcome pages, in the order
// their data lies in the installer file.
std::span<const InstallEntry> InstallEntries();
inline constexpr size_t kProgramEntry = 0;

// The destination of an entry below `installFolder` (which ends in "/").
std::string EntryDestination(const std::string& installFolder, const InstallEntry& entry);

// What the trailer of an installer file says.
struct PayloadTrailer {
    std::vector<uint32_t> sizes;
    uint32_t checksum = 0;
    uint32_t marker = 0;
    uint64_t total = 0;  // the sum of the sizes
};

// The bytes a trailer of `entryCount` sizes takes at the end of the file.
constexpr uint64_t TrailerBytes(size_t entryCount) {
    return 4 * (uint64_t{entryCount} + 2);
}

// Reads the trailer from the last bytes of a file of `fileSize` bytes (`tail` holds at least
// TrailerBytes(entryCount) of them, ending at the file's end). Nothing when the file is too
// short for it, more than kMaxInstallEntries are asked for, or the sizes do not add up to
// exactly the bytes in front of the trailer (a cut or padded file, or sizes that overflow).
std::optional<PayloadTrailer> ParsePayloadTrailer(std::string_view tail, uint64_t fileSize,
                                                  size_t entryCount);
// The same from an open file: nothing also when it cannot be read.
std::optional<PayloadTrailer> ReadPayloadTrailer(int fd, size_t entryCount);

// The trailer's bytes for the given entry sizes and checksum.
std::string SerializePayloadTrailer(std::span<const uint32_t> sizes, uint32_t checksum,
                                    uint32_t marker);

// Adds the bytes of `data` (each 0 … 255) to `sum`, modulo 2^32.
uint32_t AddBytes(uint32_t sum, std::string_view data);

void AppendLittleEndian32(std::string& out, uint32_t value);
uint32_t ReadLittleEndian32(std::string_view bytes);

}  // namespace setup
