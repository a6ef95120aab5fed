#pragma once

#include "audio/codec/Codec.h"

namespace audio::codec {

// GSM 6.10 (tag 0x31) in the packing WAV files use: blocks of 65 bytes holding two 160-sample
// frames, so 320 frames per block; mono only. Its records carry 2 extra bytes, the frames per
// block (320). The frame coding itself is libgsm's.
class GsmCodec final : public Codec {
  public:
    uint16_t Tag() const override;
    std::string_view Name() const override { return "GSM 6.10"; }
    std::vector<WaveFormat> Formats() const override;
    std::unique_ptr<BlockTransform> MakeDecoder(const WaveFormat& format,
                                                std::string& why) const override;
    std::unique_ptr<BlockTransform> MakeEncoder(const WaveFormat& format,
                                                std::string& why) const override;
};

}  // namespace audio::codec
