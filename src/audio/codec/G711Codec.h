#pragma once

#include "audio/codec/Codec.h"

namespace audio::codec {

// G.711 A-law (tag 6) or µ-law (tag 7): one byte per sample, mono or stereo, at any rate;
// the chooser offers 8000, 11025, 22050 and 44100 Hz.
class G711Codec final : public Codec {
  public:
    enum class Law { kALaw, kMuLaw };
    explicit G711Codec(Law law) : m_law(law) {}

    uint16_t Tag() const override;
    std::string_view Name() const override;
    std::vector<WaveFormat> Formats() const override;
    std::unique_ptr<BlockTransform> MakeDecoder(const WaveFormat& format,
                                                std::string& why) const override;
    std::unique_ptr<BlockTransform> MakeEncoder(const WaveFormat& format,
                                                std::string& why) const override;

  private:
    bool Check(const WaveFormat& format, std::string& why) const;

    Law m_law;
};

}  // namespace audio::codec
