/*
 * Converts between 8- or 16-bit PCM records and 16-bit little-endian PCM. Check accepts PCM with
 * one or two channels, 8 or 16 bits, a block size matching the channels and width, and a non-zero
 * rate. MakeDecoder and MakeEncoder wrap a per-sample function in a SampleTransform. Sixteen-bit
 * audio is copied unchanged, while 8-bit audio is widened on decoding and rounded down to 8 bits
 * on encoding. Formats lists both widths for each channel count and standard rate.
 */
#include "audio/codec/PcmCodec.h"

#include <cstring>

#include "audio/codec/SampleTransform.h"
#include "audio/codec/StandardRates.h"

namespace audio::codec {
namespace {

void Copy16(const uint8_t* in, uint8_t* out, size_t samples) {
    std::memcpy(out, in, samples * 2);
}

void Widen8(const uint8_t* in, uint8_t* out, size_t samples) {
    for (size_t i = 0; i < samples; ++i) {
        out[2 * i] = 0;
        // 8-bit PCM is unsigned with 128 as silence, so flipping the top bit makes it signed, and
        // it becomes the high byte. For example, 0x80 maps to 0 and 0xFF maps to 0x7F00.
        out[2 * i + 1] = static_cast<uint8_t>(in[i] ^ 0x80);
    }
}

// Rounds to the nearest 8-bit step, keeping the top of the range.
void Narrow8(const uint8_t* in, uint8_t* out, size_t samples) {
    for (size_t i = 0; i < samples; ++i) {
        const int value = static_cast<int16_t>(in[2 * i] | (in[2 * i + 1] << 8));
        // Adding 0x80 before the shift rounds to the nearest step. From 0x7F80 upward that would
        // reach 128 and wrap past 255, so the top is held at 0x7F. The lowest sample, −32768,
        // gives (−32640) >> 8 = −128 and so byte 0.
        const int rounded = value >= 0x7F80 ? 0x7F : (value + 0x80) >> 8;
        out[i] = static_cast<uint8_t>(rounded + 128);
    }
}

bool Check(const WaveFormat& format, std::string& why) {
    if (format.formatTag != kWaveFormatPcm) {
        why = "not a PCM format";
    } else if (format.channels < 1 || format.channels > kMaxCodecChannels) {
        why = "PCM conversions are mono or stereo only";
    } else if ((format.bitsPerSample != 8 && format.bitsPerSample != 16) ||
               format.blockAlign != format.channels * format.bitsPerSample / 8) {
        why = "PCM conversions take 8 or 16 bits per sample";
    } else if (format.samplesPerSec == 0) {
        why = "a sample rate of 0";
    } else {
        return true;
    }
    return false;
}

}  // namespace

uint16_t PcmCodec::Tag() const {
    return kWaveFormatPcm;
}

WaveFormat Pcm16Format(uint32_t rate, uint16_t channels) {
    const auto blockAlign = static_cast<uint16_t>(channels * 2);
    return {.formatTag = kWaveFormatPcm,
            .channels = channels,
            .samplesPerSec = rate,
            .avgBytesPerSec = rate * blockAlign,
            .blockAlign = blockAlign,
            .bitsPerSample = 16,
            .extra = {}};
}

bool IsPcm16(const WaveFormat& format) {
    return format.formatTag == kWaveFormatPcm && format.bitsPerSample == 16 &&
           format.channels >= 1 && format.blockAlign == format.channels * 2;
}

std::vector<WaveFormat> PcmCodec::Formats() const {
    std::vector<WaveFormat> formats;
    for (uint16_t bits : {8, 16}) {
        for (uint16_t channels = 1; channels <= kMaxCodecChannels; ++channels) {
            for (uint32_t rate : kStandardRates) {
                // Starts from the 16-bit record and then rewrites the width, block size and byte
                // rate for 8 bits.
                WaveFormat format = Pcm16Format(rate, channels);
                format.bitsPerSample = bits;
                format.blockAlign = static_cast<uint16_t>(channels * bits / 8);
                format.avgBytesPerSec = rate * format.blockAlign;
                formats.push_back(format);
            }
        }
    }
    return formats;
}

std::unique_ptr<BlockTransform> PcmCodec::MakeDecoder(const WaveFormat& format,
                                                      std::string& why) const {
    if (!Check(format, why)) return nullptr;
    const bool wide = format.bitsPerSample == 16;
    // Decoding always outputs 2 bytes per sample, copying 16-bit input and widening 8-bit input.
    return std::make_unique<SampleTransform>(format.channels, wide ? 2 : 1, 2,
                                             wide ? &Copy16 : &Widen8);
}

std::unique_ptr<BlockTransform> PcmCodec::MakeEncoder(const WaveFormat& format,
                                                      std::string& why) const {
    if (!Check(format, why)) return nullptr;
    const bool wide = format.bitsPerSample == 16;
    return std::make_unique<SampleTransform>(format.channels, 2, wide ? 2 : 1,
                                             wide ? &Copy16 : &Narrow8);
}

}  // namespace audio::codec
