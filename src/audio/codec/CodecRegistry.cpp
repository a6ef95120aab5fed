#include "audio/codec/CodecRegistry.h"

#include <array>
#include <cstdio>

#include "audio/codec/FormatTags.h"
#include "audio/codec/G711Codec.h"
#include "audio/codec/GsmCodec.h"
#include "audio/codec/ImaAdpcmCodec.h"
#include "audio/codec/Mp3Codec.h"
#include "audio/codec/MsAdpcmCodec.h"
#include "audio/codec/PcmCodec.h"

namespace audio::codec {
namespace {

const PcmCodec kPcm;
const G711Codec kALaw(G711Codec::Law::kALaw);
const G711Codec kMuLaw(G711Codec::Law::kMuLaw);
const ImaAdpcmCodec kImaAdpcm;
const MsAdpcmCodec kMsAdpcm;
const GsmCodec kGsm;
const Mp3Codec kMp3;

const std::array<const Codec*, 7> kCodecs = {&kPcm,     &kALaw, &kMuLaw, &kImaAdpcm,
                                             &kMsAdpcm, &kGsm,  &kMp3};

std::string RateText(uint32_t rate) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%03u kHz", rate / 1000, rate % 1000);
    return text;
}

std::string ChannelsText(uint16_t channels) {
    if (channels == 1) return "Mono";
    if (channels == 2) return "Stereo";
    return std::to_string(channels) + " Channels";
}

}  // namespace

std::span<const Codec* const> AllCodecs() {
    return kCodecs;
}

const Codec* FindCodec(uint16_t tag) {
    for (const Codec* codec : kCodecs)
        if (codec->Tag() == tag) return codec;
    return nullptr;
}

std::vector<WaveFormat> ProducibleFormats(int channels) {
    std::vector<WaveFormat> formats;
    for (const Codec* codec : kCodecs) {
        for (WaveFormat& format : codec->Formats()) {
            if (channels == 0 || format.channels == channels) formats.push_back(std::move(format));
        }
    }
    return formats;
}

std::string FormatTagName(uint16_t tag) {
    if (const Codec* codec = FindCodec(tag)) return std::string(codec->Name());
    if (tag == kWaveFormatFloat) return "Floating Point";
    char text[32];
    std::snprintf(text, sizeof text, "Format 0x%04X", tag);
    return text;
}

std::string FormatAttributes(const WaveFormat& format) {
    std::string text = RateText(format.samplesPerSec);
    if (format.bitsPerSample != 0) text += ", " + std::to_string(format.bitsPerSample) + " Bit";
    text += ", " + ChannelsText(format.channels);
    if (format.formatTag == kTagMpegLayer3) {
        text += ", " + std::to_string(Mp3BitRate(format)) + " kBit/s";
    } else {
        text += ", " + std::to_string(format.avgBytesPerSec / 1024) + " KB/s";
    }
    return text;
}

std::string FormatDisplayName(const WaveFormat& format) {
    return FormatTagName(format.formatTag) + ", " + FormatAttributes(format);
}

std::optional<std::string> WhyNotDecodable(const WaveFormat& format) {
    const Codec* codec = FindCodec(format.formatTag);
    if (!codec) return "no codec for " + FormatTagName(format.formatTag);
    std::string why;
    if (codec->MakeDecoder(format, why)) return std::nullopt;
    return why;
}

}  // namespace audio::codec
