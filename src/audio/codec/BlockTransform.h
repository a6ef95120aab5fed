#pragma once

#include <cstddef>
#include <cstdint>

namespace audio::codec {

// One direction of a codec over one stream (encoding 16-bit PCM into a format, or decoding
// it back): whole input blocks in, bytes out. A block is the format's unit: one frame of PCM
// or G.711, one block of ADPCM or GSM, one frame's worth of PCM for an MP3 encoder. The
// transform keeps whatever state runs from block to block (predictors, the encoder's
// reservoir); Reset forgets it. Callers give room for the output sizes stated here; a
// transform never reads or writes outside the spans it is given.
class BlockTransform {
  public:
    BlockTransform(size_t inputBlockBytes, size_t outputBlockBytes, bool fixedRatio)
        : m_inputBlockBytes(inputBlockBytes),
          m_outputBlockBytes(outputBlockBytes),
          m_fixedRatio(fixedRatio) {}
    virtual ~BlockTransform() = default;
    BlockTransform(const BlockTransform&) = delete;
    BlockTransform& operator=(const BlockTransform&) = delete;

    size_t InputBlockBytes() const { return m_inputBlockBytes; }
    // The most output one input block gives.
    size_t OutputBlockBytes() const { return m_outputBlockBytes; }
    // True when every whole block gives exactly OutputBlockBytes(), so sizes computed from
    // blocks are exact rather than bounds.
    bool FixedRatio() const { return m_fixedRatio; }

    // Converts `blocks` whole blocks at `in` into `out`, which has room for blocks ×
    // OutputBlockBytes(); returns the bytes written.
    virtual size_t ConvertBlocks(const uint8_t* in, size_t blocks, uint8_t* out) = 0;
    // Converts the incomplete last block of a stream, `bytes` (1 … InputBlockBytes() − 1)
    // long, into `out` (room for OutputBlockBytes()); returns the bytes written, which is
    // TailOutputBytes(bytes).
    virtual size_t ConvertTail(const uint8_t* in, size_t bytes, uint8_t* out) = 0;
    virtual size_t TailOutputBytes(size_t bytes) const = 0;
    // At the end of a stream: writes what the transform still holds back into `out` (room for
    // FlushBytes()) and returns its size.
    virtual size_t Flush(uint8_t* /*out*/) { return 0; }
    virtual size_t FlushBytes() const { return 0; }
    // Back to the state at the start of a stream.
    virtual void Reset() = 0;
    // For a decoder whose state runs from block to block: how many blocks before a wanted one
    // to start after a Reset so that its output comes out as decoding from the start gives it.
    // 0 where every block stands alone.
    virtual size_t LeadInBlocks() const { return 0; }

  private:
    size_t m_inputBlockBytes;
    size_t m_outputBlockBytes;
    bool m_fixedRatio;
};

}  // namespace audio::codec
