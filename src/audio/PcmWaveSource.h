#pragma once

#include <cstdint>
#include <vector>

#include "audio/AudioSource.h"
#include "audio/PcmConversion.h"
#include "platform/UniqueFd.h"

namespace audio {

// Reads the sample data of a PCM WAV file with 1, 2, 3 or 4 bytes per sample (see
// PcmConversion.h for the scaling and full scale of each).
//
// The position is a frame index into the data and may be negative or beyond the end; frames
// outside the data read as silence. The length is not trusted from the time of opening: once
// the position reaches it, it is taken again from the header's data size, limited to what the
// file holds, so a file that another stream is still writing can be followed. Each read goes
// to the frame the position names. Not thread-safe.
class PcmWaveSource final : public AudioSource {
  public:
    // Takes ownership of `file`. `dataStart` is the file offset of the first data byte, with
    // the data size field in the 4 bytes before it. `bytesPerSample` is 1 … 4; `channels` and
    // `sampleRate` come from the file's format record.
    PcmWaveSource(platform::UniqueFd file, uint64_t dataStart, uint32_t sampleRate, int channels,
                  int bytesPerSample);

    void Read(Sample* buffer, int frames) override;
    void Seek(int32_t frame) override;
    int32_t GetPosition() override { return m_position; }
    int32_t GetLength() override;

    int BytesPerSample() const { return m_bytesPerSample; }

  private:
    void ReadBlock(Sample* buffer, int frames);
    // Reads up to `count` frames from file frame `first` into `out`; returns the frames read.
    int64_t ReadFrames(int64_t first, int64_t count, Sample* out);
    void RefreshLength();

    platform::UniqueFd m_file;
    uint64_t m_dataStart;
    int m_bytesPerSample;
    int m_frameBytes;
    PcmDecoder m_decode;
    int32_t m_position = 0;
    int32_t m_length = 0;
    std::vector<uint8_t> m_buffer;  // one block of file bytes, kMaxBlockFrames frames
};

}  // namespace audio
