#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "audio/AudioSource.h"
#include "audio/WaveParser.h"
#include "audio/codec/ConversionStream.h"
#include "platform/UniqueFd.h"

namespace audio {

// Reads a compressed WAV file (any format tag but PCM) through a conversion stream of the
// codec layer, decoding front to back into 16-bit PCM (full scale 0x7FFF0).
//
// Invalid, with the reason in Refusal(), when no codec here decodes the file's format or the
// buffers cannot be sized for it (a block that decodes to more than 8192 frames).
//
// The length is known exactly from the start for formats whose blocks all decode to the same
// number of frames (every codec here); for others it is estimated from the average bytes per
// second and refined after every conversion. Once the input is used up it is exact: the
// frames decoded. A data chunk that claims more than the file holds counts only what it
// holds; an incomplete last block gives the frames it holds whole, or none.
//
// Reads continue from where the decoder stands; Seek restarts the decoder at the block that
// holds the frame and discards the frames before it, so the next Read starts exactly there.
// For codecs whose decoder remembers earlier blocks (GSM) it restarts a few blocks earlier, so
// that the frames after a seek sound as they do when the file is played through.
// Frames before 0 and past the end are silence. Not thread-safe.
class AcmWaveSource final : public AudioSource {
  public:
    // Takes ownership of `file`; `layout` is the file's format and data placement.
    AcmWaveSource(platform::UniqueFd file, const WaveLayout& layout);

    void Read(Sample* buffer, int frames) override;
    void Seek(int32_t frame) override;
    int32_t GetPosition() override { return m_position; }
    int32_t GetLength() override { return m_length; }

    const WaveFormat& Format() const { return m_format; }
    // Why the source is invalid; empty while it is valid.
    const std::string& Refusal() const { return m_refusal; }

  private:
    void Invalidate(std::string reason);
    void ReadBlock(Sample* buffer, int frames);
    // Tops up the source buffer from the file and converts it into the (empty) destination.
    void Decode();
    // The frames `bytes` of data decode to: exact where the stream's sizes are, else the
    // estimate from the average bytes per second.
    int64_t FramesForBytes(uint64_t bytes) const;
    void SetLength(int64_t frames);

    platform::UniqueFd m_file;
    WaveFormat m_format;
    std::string m_refusal;
    uint64_t m_dataStart = 0;
    uint64_t m_dataSize = 0;  // bytes of compressed data, as far as the file holds them
    uint64_t m_consumed = 0;  // data bytes read into the source buffer so far

    std::unique_ptr<codec::ConversionStream> m_stream;
    std::vector<uint8_t> m_source;  // compressed bytes waiting to be converted
    size_t m_sourceFill = 0;
    std::vector<uint8_t> m_destination;  // decoded 16-bit PCM, 8192 frames
    size_t m_destinationFill = 0;
    size_t m_destinationRead = 0;
    size_t m_frameBytes = 0;       // of the decoded PCM
    int64_t m_framesPerBlock = 0;  // of the compressed data, where every block decodes alike

    bool m_end = false;     // the last input has been converted
    int64_t m_decoded = 0;  // frame number of the next frame the decoder gives
    int64_t m_discard = 0;  // frames still to drop after a seek into a block
    int32_t m_position = 0;
    int32_t m_length = 0;
};

}  // namespace audio
