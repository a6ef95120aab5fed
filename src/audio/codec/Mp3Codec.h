#pragma once

#include "audio/codec/Codec.h"

namespace audio::codec {

// MPEG Layer-3 (tag 0x55) at a constant bit rate, mono or stereo. Its records carry 12 extra
// bytes: the layer-3 id (1), the padding flags (0: as the standard pads), the frame size in
// bytes, frames per block (1) and the codec delay in frames. Encoding is LAME's; decoding is
// the program's own Layer III decoder (Mp3StreamDecoder).
class Mp3Codec final : public Codec {
  public:
    uint16_t Tag() const override;
    std::string_view Name() const override { return "MPEG Layer-3"; }
    std::vector<WaveFormat> Formats() const override;
    std::unique_ptr<BlockTransform> MakeDecoder(const WaveFormat& format,
                                                std::string& why) const override;
    std::unique_ptr<BlockTransform> MakeEncoder(const WaveFormat& format,
                                                std::string& why) const override;
};

// The bit rate of a layer-3 record in kbit/s (its average bytes per second × 8 ÷ 1000).
uint32_t Mp3BitRate(const WaveFormat& format);

}  // namespace audio::codec
