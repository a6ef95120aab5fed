#pragma once

#include <cstddef>
#include <cstdint>

// IMA ADPCM blocks as WAV files hold them (4 bits per sample). A block starts with a 4-byte
// header per channel (the first sample, 16-bit; the step index; a zero byte); then come
// groups of 4 bytes per channel in channel order, each holding 8 samples of that channel,
// low nibble first. A block of B bytes holds 8 frames per whole group and 1 more.
namespace audio::codec::ima {

inline constexpr int kHeaderBytesPerChannel = 4;
inline constexpr int kGroupBytesPerChannel = 4;
inline constexpr int kSamplesPerGroup = 8;
inline constexpr int kMaxStepIndex = 88;

// The frames a block of `blockAlign` bytes holds: 8 × whole groups + 1; 0 without a group.
int FramesPerBlock(int blockAlign, int channels);

// Decodes the first `frames` frames (1 … FramesPerBlock) of a whole block into interleaved
// 16-bit samples.
void DecodeBlock(const uint8_t* block, int channels, int frames, int16_t* out);
// The frames an incomplete block of `bytes` gives (its header and whole groups), at most
// `frames`.
int FramesInPart(size_t bytes, int channels, int frames);

// The encoder's memory between blocks: each channel's step index.
struct EncoderState {
    uint8_t stepIndex[2] = {0, 0};
};

// Encodes `frames` frames (FramesPerBlock for the block size) of interleaved 16-bit samples
// (`channels` 1 or 2) into one block of `blockAlign` bytes; bytes the frames do not fill are 0.
void EncodeBlock(const int16_t* in, int channels, int frames, int blockAlign, EncoderState& state,
                 uint8_t* block);

}  // namespace audio::codec::ima
