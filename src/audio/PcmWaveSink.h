#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/AudioSink.h"
#include "audio/PcmConversion.h"
#include "platform/UniqueFd.h"

namespace audio {

// Writes a PCM WAV file with 1, 2 or 4 bytes per sample behind the 46-byte header of
// PcmWaveHeader.h.
//
// While the file is open its header announces 32 seconds more data than written, and it is
// rewritten at most once per 16 seconds of audio, so the header always covers what the file
// holds and a file left behind by an interrupted recording stays readable (readers limit the
// data to the file size). Finish (or, unchecked, the destructor) writes the exact header and
// closes the file. Other processes and streams may read the file meanwhile. Not thread-safe.
//
// An existing file is left exactly as it is until the first Write or Truncate: only then is
// its open header written and the file cut to the kept frames. So a sink released unused (a
// recording whose device would not start) loses nothing of the file it was given.
//
// A write the file system refuses (a full disk, a size limit) sets WriteFailed: that block is
// not counted, nothing more is written, Truncate never lengthens the file past what it holds
// and the final header describes only the frames the file really holds.
class PcmWaveSink final : public AudioSink {
  public:
    // Opens or creates `path` without emptying it and keeps its first `keepFrames` frames
    // (negative counts as 0) behind a fresh header: the kept frames must be in this format
    // behind a header of the same size, and a file shorter than that is lengthened with
    // silence. Writing continues after them, and they count as frames already written.
    // A new or empty file gets its header at once; a file with content is only changed by the
    // first Write or Truncate (see above). `bytesPerSample` is 1, 2 or 4. Invalid, creating no
    // file, when the rate is 0, channels are outside 1 … 255 or the size is unsupported;
    // invalid when the file cannot be opened or created, or an empty file given no header.
    PcmWaveSink(const std::string& path, uint32_t sampleRate, int64_t keepFrames,
                int bytesPerSample, int channels);
    ~PcmWaveSink() override;

    void Write(const Sample* buffer, int frames) override;
    void Truncate(int64_t frames) override;
    // Writes the exact header (after a failed write: cuts a block stored only in part and
    // describes only the frames the file holds) and closes the file; false when that or an
    // earlier write failed. A sink that never changed its file leaves it as it was.
    [[nodiscard]] bool Finish() override;

    int BytesPerSample() const { return m_bytesPerSample; }

  private:
    // Writes the open header and cuts the file to the counted frames, the first time only;
    // false (and WriteFailed) when that failed, now or before.
    bool Prepare();
    void WriteBlock(const Sample* buffer, int frames);
    // Writes the header at offset 0 announcing `dataBytes`; false when it could not be written.
    bool WriteHeader(uint64_t dataBytes);
    // The data size the header announces while the file is still being written.
    uint64_t OpenDataBytes() const;
    uint64_t DataEnd() const;
    // The whole frames the file holds behind the header.
    int64_t FramesInFile() const;

    int m_bytesPerSample;
    int m_frameBytes;
    PcmEncoder m_encode;
    int64_t m_maxFrames;  // the most frames a 32-bit data size can describe
    platform::UniqueFd m_file;
    bool m_prepared = false;
    bool m_finished = false;
    bool m_stored = false;          // what Finish found
    int64_t m_headerCountdown = 0;  // frames until the header is next rewritten
    std::vector<uint8_t> m_buffer;  // one block of file bytes, kMaxBlockFrames frames
};

}  // namespace audio
