#pragma once

#include "audio/codec/Codec.h"

namespace audio::codec {

// Plain PCM (tag 1) with 8-bit unsigned or 16-bit signed samples, mono or stereo. Files in
// PCM are read and written by the PCM wave streams; this codec serves the chooser and
// conversions between the two sample sizes.
class PcmCodec final : public Codec {
  public:
    uint16_t Tag() const override;
    std::string_view Name() const override { return "PCM"; }
    std::vector<WaveFormat> Formats() const override;
    std::unique_ptr<BlockTransform> MakeDecoder(const WaveFormat& format,
                                                std::string& why) const override;
    std::unique_ptr<BlockTransform> MakeEncoder(const WaveFormat& format,
                                                std::string& why) const override;
};

// The 16-bit PCM format with this rate and channels: the other side of every conversion.
WaveFormat Pcm16Format(uint32_t rate, uint16_t channels);
// True for exactly that format (plain PCM, 16 bits, two bytes per sample).
bool IsPcm16(const WaveFormat& format);

}  // namespace audio::codec
