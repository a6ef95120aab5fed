#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace import {

// Gives spans of an open file through a read-ahead buffer, for readers that go through a
// file mostly front to back in small pieces. Never reads past the size the file had when
// this was made. Does not own the descriptor.
class ReadAheadFile {
  public:
    ReadAheadFile(int fd, size_t bufferBytes);

    // The `count` bytes at `offset` (count at most the buffer's size), valid until the next
    // call; nothing when the file does not hold them all.
    const uint8_t* Bytes(uint64_t offset, size_t count);
    uint64_t Size() const { return m_size; }

  private:
    int m_fd;
    uint64_t m_size = 0;
    std::vector<uint8_t> m_buffer;
    uint64_t m_start = 0;
    size_t m_filled = 0;
};

}  // namespace import
