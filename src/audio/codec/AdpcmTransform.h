#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "audio/codec/BlockTransform.h"
#include "audio/codec/PcmBlocks.h"

namespace audio::codec {

// The block geometry of an ADPCM format: every block holds a fixed number of frames.
struct AdpcmGeometry {
    int channels = 1;
    int blockAlign = 0;      // bytes per block
    int framesPerBlock = 0;  // frames of a whole block
};

// Decodes ADPCM blocks with a block function of the codec; an incomplete last block gives
// the frames it holds whole.
class AdpcmDecoder final : public BlockTransform {
  public:
    // Decodes the first `frames` frames of a block into interleaved samples.
    using DecodeBlock = std::function<void(const uint8_t* block, int frames, int16_t* out)>;
    // The frames an incomplete block of `bytes` holds.
    using FramesInPart = std::function<int(size_t bytes)>;

    AdpcmDecoder(const AdpcmGeometry& geometry, DecodeBlock decode, FramesInPart framesInPart)
        : BlockTransform(static_cast<size_t>(geometry.blockAlign),
                         FrameBytes(geometry) * geometry.framesPerBlock, true),
          m_geometry(geometry),
          m_decode(std::move(decode)),
          m_framesInPart(std::move(framesInPart)),
          m_samples(static_cast<size_t>(geometry.framesPerBlock * geometry.channels)) {}

    size_t ConvertBlocks(const uint8_t* in, size_t blocks, uint8_t* out) override {
        for (size_t b = 0; b < blocks; ++b) {
            m_decode(in + b * InputBlockBytes(), m_geometry.framesPerBlock, m_samples.data());
            SamplesToPcmBytes(m_samples.data(), out + b * OutputBlockBytes(), m_samples.size());
        }
        return blocks * OutputBlockBytes();
    }

    size_t ConvertTail(const uint8_t* in, size_t bytes, uint8_t* out) override {
        const int frames = m_framesInPart(bytes);
        if (frames <= 0) return 0;
        m_decode(in, frames, m_samples.data());
        const size_t count = static_cast<size_t>(frames * m_geometry.channels);
        SamplesToPcmBytes(m_samples.data(), out, count);
        return count * sizeof(int16_t);
    }

    size_t TailOutputBytes(size_t bytes) const override {
        return static_cast<size_t>(std::max(m_framesInPart(bytes), 0)) * FrameBytes(m_geometry);
    }

    void Reset() override {}

  private:
    static size_t FrameBytes(const AdpcmGeometry& geometry) {
        return static_cast<size_t>(geometry.channels) * sizeof(int16_t);
    }

    AdpcmGeometry m_geometry;
    DecodeBlock m_decode;
    FramesInPart m_framesInPart;
    std::vector<int16_t> m_samples;
};

// Encodes whole blocks of PCM with a block function of the codec; an incomplete last block
// is filled up with silence.
class AdpcmEncoder final : public BlockTransform {
  public:
    // Encodes one block's frames into one block; `reset` is true for the first block after
    // the start of a stream.
    using EncodeBlock = std::function<void(const int16_t* in, uint8_t* block, bool reset)>;

    AdpcmEncoder(const AdpcmGeometry& geometry, EncodeBlock encode)
        : BlockTransform(
              static_cast<size_t>(geometry.framesPerBlock * geometry.channels) * sizeof(int16_t),
              static_cast<size_t>(geometry.blockAlign), true),
          m_encode(std::move(encode)),
          m_samples(static_cast<size_t>(geometry.framesPerBlock * geometry.channels)) {}

    size_t ConvertBlocks(const uint8_t* in, size_t blocks, uint8_t* out) override {
        for (size_t b = 0; b < blocks; ++b) {
            PcmBytesToSamples(in + b * InputBlockBytes(), m_samples.data(), m_samples.size());
            m_encode(m_samples.data(), out + b * OutputBlockBytes(), std::exchange(m_reset, false));
        }
        return blocks * OutputBlockBytes();
    }

    size_t ConvertTail(const uint8_t* in, size_t bytes, uint8_t* out) override {
        const size_t count = bytes / sizeof(int16_t);
        PcmBytesToSamples(in, m_samples.data(), count);
        std::fill(m_samples.begin() + static_cast<ptrdiff_t>(count), m_samples.end(), 0);
        m_encode(m_samples.data(), out, std::exchange(m_reset, false));
        return OutputBlockBytes();
    }

    size_t TailOutputBytes(size_t bytes) const override {
        return bytes > 0 ? OutputBlockBytes() : 0;
    }

    void Reset() override { m_reset = true; }

  private:
    EncodeBlock m_encode;
    std::vector<int16_t> m_samples;
    bool m_reset = true;
};

}  // namespace audio::codec
