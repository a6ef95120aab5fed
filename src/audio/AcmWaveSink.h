#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioSink.h"
#include "audio/WaveFormat.h"
#include "audio/codec/ConversionStream.h"
#include "platform/UniqueFd.h"

namespace audio {

// Writes a compressed WAV file (see CompressedWaveHeader.h) in any format the codec layer
// can encode, from internal samples with full scale 0x7FFF0 (rounded to 16 bits first).
//
// The file is created anew (an old one is replaced) once the conversion has opened; its
// header announces no data until Finish (or, unchecked, the destructor), which converts what
// is left (the last block filled up with silence), flushes the codec, writes the final data
// size and closes the file. Invalid, with the reason in Refusal() and no file made, when the
// format cannot be encoded; invalid when the file cannot be created. Writes to an invalid
// sink only count frames; a write the file system refuses sets WriteFailed and nothing more
// is written. Truncate does nothing. Not thread-safe.
class AcmWaveSink final : public AudioSink {
  public:
    AcmWaveSink(const std::string& path, const WaveFormat& format);
    ~AcmWaveSink() override;

    void Write(const Sample* buffer, int frames) override;
    [[nodiscard]] bool Finish() override;

    const WaveFormat& Format() const { return m_format; }
    const std::string& Refusal() const { return m_refusal; }
    // Compressed bytes written so far.
    uint64_t DataBytes() const { return m_dataBytes; }

  private:
    // Converts the source buffer with `flags` and appends the result to the file.
    void Convert(uint32_t flags);
    void Append(const uint8_t* bytes, size_t count);

    WaveFormat m_format;
    std::string m_refusal;
    platform::UniqueFd m_file;
    std::unique_ptr<codec::ConversionStream> m_stream;
    std::vector<uint8_t> m_source;  // 16-bit PCM waiting to be converted, 8192 frames
    size_t m_sourceFill = 0;
    std::vector<uint8_t> m_destination;
    uint64_t m_dataStart = 0;
    uint64_t m_dataBytes = 0;
    uint64_t m_maxDataBytes = 0;
    bool m_finished = false;
    bool m_stored = false;  // what Finish found
};

}  // namespace audio
