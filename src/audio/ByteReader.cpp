/*
 * Reads at absolute offsets with pread, so the descriptor's own file offset is never used or
 * moved. ByteReader keeps its own cursor and clamps every read to the file size recorded at
 * construction, so reads stay within that size.
 */
#include "audio/ByteReader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace audio {

size_t ReadAt(int fd, uint64_t offset, void* buffer, size_t count) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    size_t done = 0;
    while (done < count) {
        const uint64_t at = offset + done;
        // An offset beyond off_t's range ends the read here, so it is never cast to a negative
        // offset for pread.
        if (at > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) break;
        const ssize_t got = ::pread(fd, bytes + done, count - done, static_cast<off_t>(at));
        // An interrupted call is retried; an error or a return of 0 (end of file) ends the loop
        // with what was read so far.
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    return done;
}

ByteReader::ByteReader(int fd) : m_fd(fd) {
    struct stat info {};
    // If fstat fails or the file is empty, m_size stays 0, and every Read returns 0.
    if (::fstat(fd, &info) == 0 && info.st_size > 0) m_size = static_cast<uint64_t>(info.st_size);
}

size_t ByteReader::Read(void* buffer, size_t count) {
    if (m_offset >= m_size) return 0;
    const uint64_t left = m_size - m_offset;
    // The request is cut to the bytes left before the recorded size, so bytes appended to the file
    // later are never read.
    if (count > left) count = static_cast<size_t>(left);
    const size_t got = ReadAt(m_fd, m_offset, buffer, count);
    m_offset += got;
    return got;
}

void ByteReader::Skip(uint64_t count) {
    // Skip saturates at the largest offset instead of wrapping, so a huge skip still leaves the
    // cursor past the end, where Read returns 0.
    const uint64_t room = std::numeric_limits<uint64_t>::max() - m_offset;
    m_offset = count > room ? std::numeric_limits<uint64_t>::max() : m_offset + count;
}

}  // namespace audio
