#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/codec/BlockTransform.h"
#include "audio/mp3/FrameHeader.h"
#include "audio/mp3/Layer3Decoder.h"

namespace audio::codec {

// Decodes the MPEG Layer-3 data of a WAV file into 16-bit PCM with the program's own
// decoder. The data is a plain run of frames, cut into blocks of the record's frame size
// (frames with padding are a byte longer, so blocks and frames do not line up): bytes are
// gathered until a whole frame is there, and each frame gives 1152 or 576 frames of PCM. Only
// frames of the record's sample rate count; whatever lies between frames is passed over. A
// stream whose channel count differs from the record's is mixed down or copied to fit.
class Mp3StreamDecoder final : public BlockTransform {
  public:
    Mp3StreamDecoder(uint32_t sampleRate, int channels, size_t blockBytes);

    size_t ConvertBlocks(const uint8_t* in, size_t blocks, uint8_t* out) override;
    size_t ConvertTail(const uint8_t* in, size_t bytes, uint8_t* out) override;
    size_t TailOutputBytes(size_t bytes) const override;
    size_t Flush(uint8_t* out) override;
    size_t FlushBytes() const override;
    void Reset() override;
    size_t LeadInBlocks() const override;

  private:
    // Takes `bytes` of input and decodes whole frames into `out` while `room` allows.
    size_t Take(const uint8_t* in, size_t bytes, uint8_t* out, size_t room);
    // Decodes the frames waiting in the input while `room` allows; returns the bytes written.
    size_t DecodeWaiting(uint8_t* out, size_t room);
    // Forgets the first `bytes` bytes of the input.
    void Drop(size_t bytes);

    uint32_t m_sampleRate;
    int m_channels;
    std::vector<uint8_t> m_input;  // bytes not yet decoded, from a frame's start
    size_t m_inputFill = 0;
    bool m_haveStream = false;
    mp3::FrameHeader m_stream;  // the first frame's header
    mp3::Layer3Decoder m_decoder;
    std::vector<float> m_decoded;
};

}  // namespace audio::codec
