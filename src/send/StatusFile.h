#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Status files: the typist's program reports how far it has got with each dictation in a small
// binary file, a u32 header that must be 0 followed by 20-byte records (a u32 dictation number
// and a 16-byte NUL-terminated status text, little-endian). Trailing bytes that make no whole
// record are ignored.
namespace send {

inline constexpr size_t kStatusHeaderBytes = 4;
inline constexpr size_t kStatusRecordBytes = 20;
inline constexpr size_t kStatusTextBytes = 16;

// The status text of one record's 16 text bytes: up to the first NUL, and never more than 15
// bytes (the last byte always counts as a terminator).
std::string StatusText(std::string_view textBytes);

// Writes the status texts of the file into the "sendstatus" of the info files in `sentFolder`
// (ending in "/") whose "number" (0 when missing) a record names; where several records name
// one dictation the last one wins. A missing or unreadable file, one whose header is not 0 or
// that holds no whole record changes nothing. Reads the file once from start to end, keeping
// only the texts of dictations in the folder, so files of any size and content are safe.
// Returns how many info files were written.
int ApplyStatusFile(const std::string& path, const std::string& sentFolder);

// Where the typist's program leaves its status file for an author: "%.7ld.sta" of the user
// number in a folder recipient's folder, "s%.7ld.sta" in an FTP recipient's directory.
std::string FolderStatusFileName(uint32_t userNumber);
std::string ServerStatusFileName(uint32_t userNumber);

}  // namespace send
