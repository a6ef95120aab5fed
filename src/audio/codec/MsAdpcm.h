#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// Microsoft ADPCM blocks as WAV files hold them (4 bits per sample, a predictor chosen per
// block from a coefficient table in the format record). A block starts with a header of
// 7 bytes per channel, each field given for every channel in turn: the predictor number
// (1 byte), the initial step (16-bit), the second sample and the first sample (16-bit each);
// the first two frames are those samples. Then come 4-bit codes, high nibble first, one per
// channel in turn for each later frame. A block of B bytes holds
// (B − 7 × channels) × 2 ÷ channels + 2 frames.
namespace audio::codec::msadpcm {

inline constexpr int kHeaderBytesPerChannel = 7;
// The seven predictors every encoder offers, as coefficient pairs in 1/256 units.
inline constexpr std::array<std::array<int16_t, 2>, 7> kStandardCoefficients = {{
    {256, 0},
    {512, -256},
    {0, 0},
    {192, 64},
    {240, 0},
    {460, -208},
    {392, -232},
}};

using Coefficients = std::span<const std::array<int16_t, 2>>;

// The frames a block of `blockAlign` bytes holds; 0 when it cannot hold a header and a code.
int FramesPerBlock(int blockAlign, int channels);

// Decodes the first `frames` frames (2 … FramesPerBlock) of a block into interleaved 16-bit
// samples with the file's coefficient table (a predictor number outside it uses the first
// pair).
void DecodeBlock(const uint8_t* block, int channels, int frames, Coefficients coefficients,
                 int16_t* out);
// The frames an incomplete block of `bytes` gives, at most `frames`.
int FramesInPart(size_t bytes, int channels, int frames);

// Encodes `frames` frames (FramesPerBlock for the block size) of interleaved 16-bit samples
// (`channels` 1 or 2) into one block of `blockAlign` bytes, choosing for each channel the
// standard predictor that follows the block most closely. Bytes not filled are 0.
void EncodeBlock(const int16_t* in, int channels, int frames, int blockAlign, uint8_t* block);

}  // namespace audio::codec::msadpcm
