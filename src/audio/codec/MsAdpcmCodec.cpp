/*
 * Checks Microsoft ADPCM format records and turns them into block decoders and encoders.
 * ReadLayout checks the tag, the channels, the bits and the block size, then reads the frames per
 * block and the coefficient table from the extra bytes into a Layout. MakeDecoder and MakeEncoder
 * pass that layout's geometry to AdpcmDecoder or AdpcmEncoder, together with lambdas that call the
 * msadpcm block functions. Formats builds one record with the standard table for each channel
 * count and standard rate. Encoding additionally requires the file's table to begin with the
 * standard pairs, because EncodeBlock writes standard predictor numbers into each block.
 */
#include "audio/codec/MsAdpcmCodec.h"

#include <algorithm>
#include <array>
#include <optional>

#include "audio/LittleEndian.h"
#include "audio/codec/AdpcmFormats.h"
#include "audio/codec/AdpcmTransform.h"
#include "audio/codec/FormatTags.h"
#include "audio/codec/MsAdpcm.h"
#include "audio/codec/StandardRates.h"

namespace audio::codec {
namespace {

// Extra bytes: frames per block (2), number of pairs (2), then 4 bytes per pair.
constexpr size_t kTableOffset = 4;
// A block's predictor field is one byte, so a table of more than 256 pairs could never be fully
// referenced.
constexpr size_t kMaxPairs = 256;

struct Layout {
    AdpcmGeometry geometry;
    std::vector<std::array<int16_t, 2>> coefficients;
};

// Checks run in order, and the first failure sets `why` and returns nothing.
std::optional<Layout> ReadLayout(const WaveFormat& format, std::string& why) {
    if (format.formatTag != kTagMsAdpcm) {
        why = "not a Microsoft ADPCM format";
        return std::nullopt;
    }
    if (format.channels < 1 || format.channels > kMaxCodecChannels) {
        why = "Microsoft ADPCM is mono or stereo only";
        return std::nullopt;
    }
    if (format.bitsPerSample != 4) {
        why = "Microsoft ADPCM needs 4 bits per sample";
        return std::nullopt;
    }
    // This is the largest frame count the block size allows; the record's own count below must not
    // exceed it.
    const int most = msadpcm::FramesPerBlock(format.blockAlign, format.channels);
    if (most < 2 || most > kMaxFramesPerBlock) {
        why = "Microsoft ADPCM block size " + std::to_string(format.blockAlign) + " is not usable";
        return std::nullopt;
    }
    if (format.extra.size() < kTableOffset) {
        why = "the Microsoft ADPCM format record lacks its coefficient table";
        return std::nullopt;
    }
    const int frames = LoadLe16(format.extra.data());
    const size_t pairs = LoadLe16(format.extra.data() + 2);
    // The record's frames per block may be smaller than the block could hold, but never less than
    // the two header frames.
    if (frames < 2 || frames > most) {
        why = "Microsoft ADPCM frames per block (" + std::to_string(frames) +
              ") do not fit its block size";
        return std::nullopt;
    }
    // The extra bytes must hold every pair: seven pairs need 4 + 7 × 4 = 32 bytes.
    if (pairs < 1 || pairs > kMaxPairs || format.extra.size() < kTableOffset + 4 * pairs) {
        why = "the Microsoft ADPCM coefficient table does not match the format record";
        return std::nullopt;
    }
    Layout layout{{format.channels, format.blockAlign, frames}, {}};
    for (size_t i = 0; i < pairs; ++i) {
        const uint8_t* pair = format.extra.data() + kTableOffset + 4 * i;
        layout.coefficients.push_back(
            {static_cast<int16_t>(LoadLe16(pair)), static_cast<int16_t>(LoadLe16(pair + 2))});
    }
    return layout;
}

// Only the first seven pairs must match, so a file may carry extra pairs and still be encodable.
bool HasStandardTable(const Layout& layout) {
    const auto& standard = msadpcm::kStandardCoefficients;
    return layout.coefficients.size() >= standard.size() &&
           std::equal(standard.begin(), standard.end(), layout.coefficients.begin());
}

}  // namespace

uint16_t MsAdpcmCodec::Tag() const {
    return kTagMsAdpcm;
}

std::vector<WaveFormat> MsAdpcmCodec::Formats() const {
    const auto& standard = msadpcm::kStandardCoefficients;
    std::vector<WaveFormat> formats;
    for (uint16_t channels = 1; channels <= kMaxCodecChannels; ++channels) {
        for (uint32_t rate : kStandardRates) {
            const uint16_t blockAlign = AdpcmBlockAlign(rate, channels);
            const int frames = msadpcm::FramesPerBlock(blockAlign, channels);
            // The average byte rate uses 64-bit arithmetic and truncates. For example, a 512-byte
            // mono block at 22050 Hz holds 1012 frames, giving 22050 × 512 ÷ 1012 = 11155 bytes
            // per second.
            WaveFormat format{.formatTag = kTagMsAdpcm,
                              .channels = channels,
                              .samplesPerSec = rate,
                              .avgBytesPerSec = static_cast<uint32_t>(
                                  uint64_t{rate} * blockAlign / static_cast<uint32_t>(frames)),
                              .blockAlign = blockAlign,
                              .bitsPerSample = 4,
                              .extra = std::vector<uint8_t>(kTableOffset + 4 * standard.size())};
            StoreLe16(format.extra.data(), static_cast<uint16_t>(frames));
            StoreLe16(format.extra.data() + 2, static_cast<uint16_t>(standard.size()));
            for (size_t i = 0; i < standard.size(); ++i) {
                uint8_t* pair = format.extra.data() + kTableOffset + 4 * i;
                StoreLe16(pair, static_cast<uint16_t>(standard[i][0]));
                StoreLe16(pair + 2, static_cast<uint16_t>(standard[i][1]));
            }
            formats.push_back(format);
        }
    }
    return formats;
}

std::unique_ptr<BlockTransform> MsAdpcmCodec::MakeDecoder(const WaveFormat& format,
                                                          std::string& why) const {
    std::optional<Layout> layout = ReadLayout(format, why);
    if (!layout) return nullptr;
    const int channels = layout->geometry.channels;
    const int frames = layout->geometry.framesPerBlock;
    return std::make_unique<AdpcmDecoder>(
        layout->geometry,
        [channels, table = std::move(layout->coefficients)](const uint8_t* block, int count,
                                                            int16_t* out) {
            msadpcm::DecodeBlock(block, channels, count, table, out);
        },
        [channels, frames](size_t bytes) {
            // This sizes a partial block at the end of the data; the result is never more than the
            // record's frames per block.
            return msadpcm::FramesInPart(bytes, channels, frames);
        });
}

std::unique_ptr<BlockTransform> MsAdpcmCodec::MakeEncoder(const WaveFormat& format,
                                                          std::string& why) const {
    const std::optional<Layout> layout = ReadLayout(format, why);
    if (!layout) return nullptr;
    // The encoder writes predictor numbers 0…6 that mean the standard pairs, so any other table
    // would decode differently.
    if (!HasStandardTable(*layout)) {
        why = "Microsoft ADPCM encoding needs the standard coefficient table";
        return nullptr;
    }
    const AdpcmGeometry g = layout->geometry;
    // The encoder always writes full blocks of the record's geometry; the bool argument is
    // ignored.
    return std::make_unique<AdpcmEncoder>(g, [g](const int16_t* in, uint8_t* block, bool) {
        msadpcm::EncodeBlock(in, g.channels, g.framesPerBlock, g.blockAlign, block);
    });
}

}  // namespace audio::codec
