#pragma once

#include "audio/codec/Codec.h"

namespace audio::codec {

// IMA ADPCM (tag 0x11), 4 bits per sample, mono or stereo. Its records carry 2 extra bytes:
// the frames per block.
class ImaAdpcmCodec final : public Codec {
  public:
    uint16_t Tag() const override;
    std::string_view Name() const override { return "IMA ADPCM"; }
    std::vector<WaveFormat> Formats() const override;
    std::unique_ptr<BlockTransform> MakeDecoder(const WaveFormat& format,
                                                std::string& why) const override;
    std::unique_ptr<BlockTransform> MakeEncoder(const WaveFormat& format,
                                                std::string& why) const override;
};

}  // namespace audio::codec
