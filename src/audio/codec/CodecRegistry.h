#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "audio/WaveFormat.h"
#include "audio/codec/Codec.h"

// The codecs of this build, found by format tag, and what they offer together.
namespace audio::codec {

// Every codec, PCM first, in the order a chooser lists them.
std::span<const Codec* const> AllCodecs();
// The codec of a format tag; nullptr when there is none.
const Codec* FindCodec(uint16_t tag);

// Every format some codec can produce from 16-bit PCM, in chooser order; with `channels`
// 1 or 2 only those with that many channels (0: all).
std::vector<WaveFormat> ProducibleFormats(int channels = 0);

// The name of a format tag as users know it ("GSM 6.10"), or "Format 0x0022" for a tag no
// codec knows.
std::string FormatTagName(uint16_t tag);

// The attributes of a format as a chooser shows them beside its tag's name:
// "8.000 kHz, Mono, 1 KB/s"; with the bits for formats that state them
// ("8.000 kHz, 16 Bit, Mono, 15 KB/s") and the bit rate for MPEG Layer-3
// ("8.000 kHz, Mono, 16 kBit/s").
std::string FormatAttributes(const WaveFormat& format);
// The full display name: "GSM 6.10, 8.000 kHz, Mono, 1 KB/s".
std::string FormatDisplayName(const WaveFormat& format);

// Why data in `format` cannot be decoded to PCM here; nothing when it can.
std::optional<std::string> WhyNotDecodable(const WaveFormat& format);

}  // namespace audio::codec
