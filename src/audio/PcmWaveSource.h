#pragma once

#include <cstdint>
#include <vector>

#include "audio/AudioSource.h"
#include "audio/PcmConversion.h"
#include "platform/UniqueFd.h"

namespace audio {

// Reads the sample data of a PCM WAV file with 1, 2, 3 or 4 bytes per sample, or of a
// floating-point WAV file with 4 or 8 (see PcmConversion.h for the scaling and full scale of
// each). A source of any other sample size is invalid.
//
// The position is a frame index into the data and may be negative or beyond the end; frames
// outside the data read as silence. The length is not trusted from the time of opening: once
// the position reaches it, it is taken again from the header's data size, limited to what the
// file holds, so a file that another stream is still writing can be followed. Each read goes
// to the frame the position names. Not thread-safe.
//
// File bytes are read ahead into a buffer of at least 64 KiB (at least one block), made once
// at opening, so that short reads and small jumps within it cost no system call: the speed
// filter reads two short stretches per 12.5 ms segment. The buffer only ever holds frames
// below the length as last taken, and it is dropped whenever the length is taken again, so
// frames a writer adds are read from the file. Frames already buffered are not read again
// before that: a writer that rewrites data this reader has buffered (recording over) is seen
// once the reader passes the length or reads outside the buffer.
class PcmWaveSource final : public AudioSource {
  public:
    // Takes ownership of `file`. `dataStart` is the file offset of the first data byte, with
    // the data size field in the 4 bytes before it. `channels`, `sampleRate`, `bytesPerSample`
    // and `coding` come from the file's format record.
    PcmWaveSource(platform::UniqueFd file, uint64_t dataStart, uint32_t sampleRate, int channels,
                  int bytesPerSample, SampleCoding coding = SampleCoding::kInteger);

    void Read(Sample* buffer, int frames) override;
    void Seek(int32_t frame) override;
    int32_t GetPosition() override { return m_position; }
    int32_t GetLength() override;

    int BytesPerSample() const { return m_bytesPerSample; }

  private:
    void ReadBlock(Sample* buffer, int frames);
    // Reads up to `count` frames (at most one block) from file frame `first` into `out`;
    // returns the frames read. `first + count` must not exceed the length.
    int64_t ReadFrames(int64_t first, int64_t count, Sample* out);
    // Loads the read-ahead buffer with a stretch of the file that holds frames `first` …
    // `first + count - 1`, or as much of them as the file gives.
    void LoadAhead(int64_t first, int64_t count);
    void RefreshLength();

    platform::UniqueFd m_file;
    uint64_t m_dataStart;
    int m_bytesPerSample;
    int m_frameBytes;
    PcmDecoder m_decode;
    int32_t m_position = 0;
    int32_t m_length = 0;
    std::vector<uint8_t> m_ahead;  // read-ahead file bytes, m_aheadCapacity frames
    int64_t m_aheadCapacity = 0;
    int64_t m_aheadFirst = 0;   // file frame of the first buffered frame
    int64_t m_aheadFrames = 0;  // whole frames buffered; 0 when the buffer is empty
};

}  // namespace audio
