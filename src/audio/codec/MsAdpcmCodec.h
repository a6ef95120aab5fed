#pragma once

#include "audio/codec/Codec.h"

namespace audio::codec {

// Microsoft ADPCM (tag 2), 4 bits per sample, mono or stereo. Its records carry 32 extra
// bytes: the frames per block, the number of coefficient pairs (7) and the pairs. Files may
// carry other tables; decoding uses the file's own.
class MsAdpcmCodec final : public Codec {
  public:
    uint16_t Tag() const override;
    std::string_view Name() const override { return "Microsoft ADPCM"; }
    std::vector<WaveFormat> Formats() const override;
    std::unique_ptr<BlockTransform> MakeDecoder(const WaveFormat& format,
                                                std::string& why) const override;
    std::unique_ptr<BlockTransform> MakeEncoder(const WaveFormat& format,
                                                std::string& why) const override;
};

}  // namespace audio::codec
