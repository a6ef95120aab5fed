#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/codec/BlockTransform.h"

namespace audio::codec {

// A transform whose block is one frame and whose samples convert one by one (PCM sizes,
// G.711), given as a function over a run of samples. Part of a frame at the end of a stream
// gives nothing.
class SampleTransform final : public BlockTransform {
  public:
    using Convert = void (*)(const uint8_t* in, uint8_t* out, size_t samples);

    SampleTransform(int channels, size_t inputSampleBytes, size_t outputSampleBytes,
                    Convert convert)
        : BlockTransform(static_cast<size_t>(channels) * inputSampleBytes,
                         static_cast<size_t>(channels) * outputSampleBytes, true),
          m_channels(static_cast<size_t>(channels)),
          m_convert(convert) {}

    size_t ConvertBlocks(const uint8_t* in, size_t blocks, uint8_t* out) override {
        m_convert(in, out, blocks * m_channels);
        return blocks * OutputBlockBytes();
    }
    size_t ConvertTail(const uint8_t*, size_t, uint8_t*) override { return 0; }
    size_t TailOutputBytes(size_t) const override { return 0; }
    void Reset() override {}

  private:
    size_t m_channels;
    Convert m_convert;
};

}  // namespace audio::codec
