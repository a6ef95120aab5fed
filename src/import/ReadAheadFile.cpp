/*
 * Serves spans of a file from one buffer. A request that lies inside the bytes last read is
 * answered in place; any other request refills the buffer from the requested offset with as much
 * as fits.
 */
#include "import/ReadAheadFile.h"

#include <sys/stat.h>

#include "audio/ByteReader.h"

namespace import {

ReadAheadFile::ReadAheadFile(int fd, size_t bufferBytes) : m_fd(fd), m_buffer(bufferBytes) {
    struct stat info {};
    if (fd >= 0 && ::fstat(fd, &info) == 0 && info.st_size > 0) {
        m_size = static_cast<uint64_t>(info.st_size);
    }
}

const uint8_t* ReadAheadFile::Bytes(uint64_t offset, size_t count) {
    if (count > m_buffer.size() || offset > m_size || count > m_size - offset) return nullptr;
    if (offset < m_start || offset + count > m_start + m_filled) {
        const size_t wanted =
            static_cast<size_t>(std::min<uint64_t>(m_buffer.size(), m_size - offset));
        m_start = offset;
        m_filled = audio::ReadAt(m_fd, offset, m_buffer.data(), wanted);
        // When the read gives fewer than `count` bytes, nothing is returned, though the buffer
        // keeps what was read.
        if (count > m_filled) return nullptr;
    }
    return m_buffer.data() + (offset - m_start);
}

}  // namespace import
