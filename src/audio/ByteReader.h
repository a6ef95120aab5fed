#pragma once

#include <cstddef>
#include <cstdint>

namespace audio {

// Reads an open file front to back through a cursor of its own (the descriptor's file offset
// is not used or moved). The file size is taken once, when the reader is made, and no read
// goes past it, however far a skip has moved the cursor. Does not own the descriptor.
class ByteReader {
  public:
    explicit ByteReader(int fd);

    // Reads up to `count` bytes at the cursor into `buffer` and advances by what was read.
    // Returns that number: less than `count` at the end of the file or on a read error.
    size_t Read(void* buffer, size_t count);
    // True when exactly `count` bytes were read.
    bool ReadExact(void* buffer, size_t count) { return Read(buffer, count) == count; }
    // Moves the cursor forward without reading; past the end, later reads give nothing.
    void Skip(uint64_t count);

    uint64_t Offset() const { return m_offset; }
    uint64_t Size() const { return m_size; }

  private:
    int m_fd;
    uint64_t m_offset = 0;
    uint64_t m_size = 0;
};

// Reads up to `count` bytes at `offset`, retrying after interruptions and short reads.
// Returns the number read (less than `count` at the end of the file or on an error).
size_t ReadAt(int fd, uint64_t offset, void* buffer, size_t count);

}  // namespace audio
