/*
 * Adapts the G.711 companding tables to the codec interface. The law chosen at construction
 * decides the format tag, the display name and which pair of tables the transforms use. Formats
 * lists one 8-bit record per channel count and standard rate. MakeDecoder and MakeEncoder build a
 * SampleTransform only after Check accepts the record; otherwise they return null and leave the
 * reason in `why`. Decoding widens each code byte to a little-endian 16-bit sample, and encoding
 * narrows such a sample back to one code by table lookup.
 */
#include "audio/codec/G711Codec.h"

#include "audio/codec/FormatTags.h"
#include "audio/codec/G711.h"
#include "audio/codec/SampleTransform.h"
#include "audio/codec/StandardRates.h"

namespace audio::codec {
namespace {

// Fetches the table once per call. Each input byte indexes the decode table directly, and the
// sample is written low byte first whatever the host byte order.
template <const int16_t* (*Table)()>
void Decode(const uint8_t* in, uint8_t* out, size_t samples) {
    const int16_t* table = Table();
    for (size_t i = 0; i < samples; ++i) {
        // Going through uint16_t lets the shift of a negative sample yield its high byte, e.g. -2
        // becomes 0xFFFE and is written as 0xFE, 0xFF.
        const auto value = static_cast<uint16_t>(table[in[i]]);
        out[2 * i] = static_cast<uint8_t>(value);
        out[2 * i + 1] = static_cast<uint8_t>(value >> 8);
    }
}

template <const uint8_t* (*Table)()>
void Encode(const uint8_t* in, uint8_t* out, size_t samples) {
    const uint8_t* table = Table();
    // The two little-endian bytes rebuild the sample's 16 bits as an unsigned index, which is how
    // the encode table is laid out; e.g. bytes 0xFE, 0xFF give index 0xFFFE, the entry for -2.
    for (size_t i = 0; i < samples; ++i) out[i] = table[in[2 * i] | (in[2 * i + 1] << 8)];
}

}  // namespace

uint16_t G711Codec::Tag() const {
    return m_law == Law::kALaw ? kTagALaw : kTagMuLaw;
}

std::string_view G711Codec::Name() const {
    return m_law == Law::kALaw ? "CCITT A-Law" : "CCITT µ-Law";
}

std::vector<WaveFormat> G711Codec::Formats() const {
    std::vector<WaveFormat> formats;
    // One byte per sample, so for example stereo at 8000 Hz gives 16000 bytes per second and a
    // blockAlign of 2.
    for (uint16_t channels = 1; channels <= kMaxCodecChannels; ++channels) {
        for (uint32_t rate : kStandardRates) {
            formats.push_back({.formatTag = Tag(),
                               .channels = channels,
                               .samplesPerSec = rate,
                               .avgBytesPerSec = rate * channels,
                               .blockAlign = channels,
                               .bitsPerSample = 8,
                               .extra = {}});
        }
    }
    return formats;
}

// The first failing test sets `why` and returns false; on success `why` is left untouched.
// blockAlign must equal the channel count, so a stereo record needs 2.
bool G711Codec::Check(const WaveFormat& format, std::string& why) const {
    if (format.formatTag != Tag()) {
        why = "not a " + std::string(Name()) + " format";
    } else if (format.channels < 1 || format.channels > kMaxCodecChannels) {
        why = std::string(Name()) + " is mono or stereo only";
    } else if (format.bitsPerSample != 8 || format.blockAlign != format.channels) {
        why = std::string(Name()) + " needs 8 bits and one byte per sample";
    } else if (format.samplesPerSec == 0) {
        why = "a sample rate of 0";
    } else {
        return true;
    }
    return false;
}

std::unique_ptr<BlockTransform> G711Codec::MakeDecoder(const WaveFormat& format,
                                                       std::string& why) const {
    if (!Check(format, why)) return nullptr;
    const auto convert =
        m_law == Law::kALaw ? &Decode<g711::ALawDecodeTable> : &Decode<g711::MuLawDecodeTable>;
    // Decode reads one byte and writes two per sample, the widths passed here; the encoder below
    // passes them the other way round.
    return std::make_unique<SampleTransform>(format.channels, 1, 2, convert);
}

std::unique_ptr<BlockTransform> G711Codec::MakeEncoder(const WaveFormat& format,
                                                       std::string& why) const {
    if (!Check(format, why)) return nullptr;
    const auto convert =
        m_law == Law::kALaw ? &Encode<g711::ALawEncodeTable> : &Encode<g711::MuLawEncodeTable>;
    return std::make_unique<SampleTransform>(format.channels, 2, 1, convert);
}

}  // namespace audio::codec
