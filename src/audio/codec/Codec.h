#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "audio/WaveFormat.h"
#include "audio/codec/BlockTransform.h"

namespace audio::codec {

// The codec of one format tag: the formats it produces and the transforms between its data
// and 16-bit PCM with the same rate and channels. Codecs hold no state of their own; every
// transform they make is independent.
class Codec {
  public:
    virtual ~Codec() = default;

    virtual uint16_t Tag() const = 0;
    // The name users know the format by ("GSM 6.10").
    virtual std::string_view Name() const = 0;
    // Every format this codec can produce from 16-bit PCM, in the order a chooser lists them:
    // complete records with their standard extra bytes.
    virtual std::vector<WaveFormat> Formats() const = 0;

    // A transform from data in `format` to 16-bit PCM; nothing, with the reason in `why`,
    // when this codec cannot decode it (a damaged or unsupported record).
    virtual std::unique_ptr<BlockTransform> MakeDecoder(const WaveFormat& format,
                                                        std::string& why) const = 0;
    // A transform from 16-bit PCM into `format`; nothing, with the reason in `why`.
    virtual std::unique_ptr<BlockTransform> MakeEncoder(const WaveFormat& format,
                                                        std::string& why) const = 0;
};

}  // namespace audio::codec
