/*
 * Connects IMA ADPCM block coding to the codec interface. Geometry checks a record and derives the
 * channel count, block size and frames per block; both makers rely on it. They then wrap the ima::
 * block functions in lambdas for AdpcmDecoder and AdpcmEncoder. Formats builds one record per
 * channel count and standard rate, with the block size from AdpcmBlockAlign and that block's frame
 * capacity stored in the 2 extra bytes.
 */
#include "audio/codec/ImaAdpcmCodec.h"

#include <memory>
#include <optional>

#include "audio/LittleEndian.h"
#include "audio/codec/AdpcmFormats.h"
#include "audio/codec/AdpcmTransform.h"
#include "audio/codec/FormatTags.h"
#include "audio/codec/ImaAdpcm.h"
#include "audio/codec/StandardRates.h"

namespace audio::codec {
namespace {

// The geometry of a record, or nothing with the reason.
std::optional<AdpcmGeometry> Geometry(const WaveFormat& format, std::string& why) {
    // The checks run in order, and the first that fails sets `why` and returns nothing.
    if (format.formatTag != kTagImaAdpcm) {
        why = "not an IMA ADPCM format";
        return std::nullopt;
    }
    if (format.channels < 1 || format.channels > kMaxCodecChannels) {
        why = "IMA ADPCM is mono or stereo only";
        return std::nullopt;
    }
    if (format.bitsPerSample != 4) {
        why = "IMA ADPCM with " + std::to_string(format.bitsPerSample) +
              " bits per sample is not supported";
        return std::nullopt;
    }
    // The capacity of the stated block size, which must lie between 1 and kMaxFramesPerBlock.
    const int most = ima::FramesPerBlock(format.blockAlign, format.channels);
    if (most < 1 || most > kMaxFramesPerBlock) {
        why = "IMA ADPCM block size " + std::to_string(format.blockAlign) + " is not usable";
        return std::nullopt;
    }
    // The record states the frames per block; a block may hold fewer than it has room for.
    int frames = most;
    // Records with fewer than 2 extra bytes use the full capacity. For example, a 256-byte mono
    // block holds 505 frames: a stated 500 is accepted and decoding stops after 500 frames, while
    // 0 or 506 is rejected.
    if (format.extra.size() >= 2) frames = LoadLe16(format.extra.data());
    if (frames < 1 || frames > most) {
        why =
            "IMA ADPCM frames per block (" + std::to_string(frames) + ") do not fit its block size";
        return std::nullopt;
    }
    return AdpcmGeometry{format.channels, format.blockAlign, frames};
}

}  // namespace

uint16_t ImaAdpcmCodec::Tag() const {
    return kTagImaAdpcm;
}

std::vector<WaveFormat> ImaAdpcmCodec::Formats() const {
    std::vector<WaveFormat> formats;
    for (uint16_t channels = 1; channels <= kMaxCodecChannels; ++channels) {
        for (uint32_t rate : kStandardRates) {
            // The product is formed in 64 bits and truncated. For example, a 512-byte mono block
            // holds 1017 frames, so at 22050 Hz it gives 22050 × 512 / 1017 = 11100 bytes per
            // second.
            const uint16_t blockAlign = AdpcmBlockAlign(rate, channels);
            const int frames = ima::FramesPerBlock(blockAlign, channels);
            WaveFormat format{.formatTag = kTagImaAdpcm,
                              .channels = channels,
                              .samplesPerSec = rate,
                              .avgBytesPerSec = static_cast<uint32_t>(
                                  uint64_t{rate} * blockAlign / static_cast<uint32_t>(frames)),
                              .blockAlign = blockAlign,
                              .bitsPerSample = 4,
                              .extra = std::vector<uint8_t>(2)};
            StoreLe16(format.extra.data(), static_cast<uint16_t>(frames));
            formats.push_back(format);
        }
    }
    return formats;
}

std::unique_ptr<BlockTransform> ImaAdpcmCodec::MakeDecoder(const WaveFormat& format,
                                                           std::string& why) const {
    const std::optional<AdpcmGeometry> geometry = Geometry(format, why);
    if (!geometry) return nullptr;
    const int channels = geometry->channels;
    const int frames = geometry->framesPerBlock;
    // The decode lambda takes a frame count so that a partial block can yield fewer frames than a
    // whole one. The second lambda tells how many frames an incomplete block of a given size
    // gives.
    return std::make_unique<AdpcmDecoder>(
        *geometry,
        [channels](const uint8_t* block, int count, int16_t* out) {
            ima::DecodeBlock(block, channels, count, out);
        },
        [channels, frames](size_t bytes) { return ima::FramesInPart(bytes, channels, frames); });
}

std::unique_ptr<BlockTransform> ImaAdpcmCodec::MakeEncoder(const WaveFormat& format,
                                                           std::string& why) const {
    const std::optional<AdpcmGeometry> geometry = Geometry(format, why);
    if (!geometry) return nullptr;
    const AdpcmGeometry g = *geometry;
    // Each channel's step index carries over to the next block, which then starts adapted.
    auto state = std::make_shared<ima::EncoderState>();
    return std::make_unique<AdpcmEncoder>(
        g, [g, state](const int16_t* in, uint8_t* block, bool reset) {
            // When the encoder signals a reset, each channel's step index returns to 0, as at the
            // start of a stream.
            if (reset) *state = {};
            // Always encodes the record's frames per block, which may be fewer than the capacity;
            // the bytes left over stay 0.
            ima::EncodeBlock(in, g.channels, g.framesPerBlock, g.blockAlign, *state, block);
        });
}

}  // namespace audio::codec
