/*
 * Codes and decodes IMA ADPCM blocks in the layout ImaAdpcm.h describes. Channel holds one
 * channel's predictor and step index. Apply moves them on by one 4-bit code, and Encode picks a
 * code and then runs it through Apply, so the encoder tracks exactly the state a decoder will
 * reach. DecodeBlock seeds each channel from its header and walks that channel's 4-byte slices of
 * the interleaved groups. EncodeBlock writes the headers from the first frame and the carried step
 * indexes, then packs the codes and saves each final step index in EncoderState for the next
 * block.
 */
#include "audio/codec/ImaAdpcm.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "audio/LittleEndian.h"

namespace audio::codec::ima {
namespace {

// One step size per step index; Apply and ReadHeader keep the index within 0 … kMaxStepIndex, so
// lookups stay inside these 89 entries.
constexpr std::array<int16_t, kMaxStepIndex + 1> kSteps = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Indexed by the code's three magnitude bits: codes 0 to 3 lower the step index by one, and codes
// 4 to 7 raise it by 2, 4, 6 or 8.
constexpr std::array<int, 8> kIndexChange = {-1, -1, -1, -1, 2, 4, 6, 8};

// The predictor and step index of one channel, moved on by one code exactly as decoders do.
struct Channel {
    int predictor = 0;
    int stepIndex = 0;

    // The difference is step/8, plus step for bit 4, step/2 for bit 2 and step/4 for bit 1, with
    // bit 8 as its sign. For example, step 16 and code 5 give 2 + 16 + 4 = 22 added to the
    // predictor, and the index rises by 4.
    int16_t Apply(int code) {
        const int step = kSteps[static_cast<size_t>(stepIndex)];
        int difference = step >> 3;
        if (code & 4) difference += step;
        if (code & 2) difference += step >> 1;
        if (code & 1) difference += step >> 2;
        predictor += (code & 8) ? -difference : difference;
        predictor = std::clamp(predictor, -32768, 32767);
        stepIndex =
            std::clamp(stepIndex + kIndexChange[static_cast<size_t>(code & 7)], 0, kMaxStepIndex);
        return static_cast<int16_t>(predictor);
    }

    // Successive approximation against step, step/2 and step/4. For example, predictor 0, step 7
    // and sample 10: 10 ≥ 7 sets 4 and leaves 3; 3 ≥ 3 sets 2 and leaves 0; 0 < 1, so the code is
    // 6. Apply then gives 0 + 7 + 3 = 10. Updating through Apply keeps the predictor on the
    // decoder's reconstruction rather than the true sample, so rounding errors do not build up
    // between the two.
    int Encode(int sample) {
        const int step = kSteps[static_cast<size_t>(stepIndex)];
        int difference = sample - predictor;
        int code = 0;
        if (difference < 0) {
            code = 8;
            difference = -difference;
        }
        if (difference >= step) {
            code |= 4;
            difference -= step;
        }
        if (difference >= step >> 1) {
            code |= 2;
            difference -= step >> 1;
        }
        if (difference >= step >> 2) code |= 1;
        Apply(code);
        return code;
    }
};

// Bytes 0 and 1 are read as the signed first sample, byte 2 as the step index, and byte 3 is
// ignored.
Channel ReadHeader(const uint8_t* header) {
    // A damaged index is taken as the largest step rather than read past the table.
    return {static_cast<int16_t>(LoadLe16(header)), std::min<int>(header[2], kMaxStepIndex)};
}

}  // namespace

// For example, mono with 256 bytes: (256 - 4) / 4 = 63 groups, so 505 frames. Stereo with 512
// bytes: (512 - 8) / 8 = 63 groups, also 505 frames. Zero channels, or a block with no room for
// one group, gives 0.
int FramesPerBlock(int blockAlign, int channels) {
    if (channels < 1) return 0;
    const int groups =
        (blockAlign - kHeaderBytesPerChannel * channels) / (kGroupBytesPerChannel * channels);
    return groups >= 1 ? groups * kSamplesPerGroup + 1 : 0;
}

// For example, a mono part of 100 bytes in a 505-frame block: (100 - 4) / 4 = 24 groups, so 193
// frames. A header alone gives 1 frame (its stored sample), and fewer bytes than the headers give
// 0.
int FramesInPart(size_t bytes, int channels, int frames) {
    const size_t header = static_cast<size_t>(kHeaderBytesPerChannel * channels);
    if (bytes < header) return 0;
    const size_t groups = (bytes - header) / static_cast<size_t>(kGroupBytesPerChannel * channels);
    return static_cast<int>(
        std::min<size_t>(groups * kSamplesPerGroup + 1, static_cast<size_t>(frames)));
}

// Output is interleaved: frame f of channel c goes to out[f × channels + c]. Each channel's group
// slice advances past the other channels' 4-byte slices.
void DecodeBlock(const uint8_t* block, int channels, int frames, int16_t* out) {
    const size_t stride = static_cast<size_t>(channels);
    const uint8_t* groups = block + kHeaderBytesPerChannel * channels;
    for (int c = 0; c < channels; ++c) {
        Channel channel = ReadHeader(block + kHeaderBytesPerChannel * c);
        int16_t* samples = out + c;
        samples[0] = static_cast<int16_t>(channel.predictor);
        // Frame 1 + 8g + j comes from nibble j of channel c's bytes in group g.
        int frame = 1;
        for (const uint8_t* bytes = groups + kGroupBytesPerChannel * c; frame < frames;
             bytes += kGroupBytesPerChannel * channels) {
            for (int j = 0; j < kSamplesPerGroup && frame < frames; ++j, ++frame) {
                // An even j takes the low nibble of byte j/2 and an odd j takes the high nibble,
                // matching the low-nibble-first order of the packing.
                const int code = (j & 1) ? bytes[j >> 1] >> 4 : bytes[j >> 1] & 0x0F;
                samples[static_cast<size_t>(frame) * stride] = channel.Apply(code);
            }
        }
    }
}

void EncodeBlock(const int16_t* in, int channels, int frames, int blockAlign, EncoderState& state,
                 uint8_t* block) {
    // Codes are OR-ed into the bytes, so they must start at 0. This also leaves each header's
    // fourth byte and any unfilled bytes at 0.
    std::memset(block, 0, static_cast<size_t>(blockAlign));
    const size_t stride = static_cast<size_t>(channels);
    uint8_t* groups = block + kHeaderBytesPerChannel * channels;
    for (int c = 0; c < channels; ++c) {
        // Starts from the exact first sample and the carried step index, the same values written
        // into the header, so a decoder reading this header begins in the same state.
        Channel channel{in[c], state.stepIndex[c]};
        uint8_t* header = block + kHeaderBytesPerChannel * c;
        StoreLe16(header, static_cast<uint16_t>(in[c]));
        header[2] = state.stepIndex[c];
        int frame = 1;
        for (uint8_t* bytes = groups + kGroupBytesPerChannel * c; frame < frames;
             bytes += kGroupBytesPerChannel * channels) {
            for (int j = 0; j < kSamplesPerGroup && frame < frames; ++j, ++frame) {
                const int code = channel.Encode(in[static_cast<size_t>(frame) * stride + c]);
                bytes[j >> 1] = static_cast<uint8_t>(bytes[j >> 1] | ((j & 1) ? code << 4 : code));
            }
        }
        // Carries the adapted step index over to the channel's next block.
        state.stepIndex[c] = static_cast<uint8_t>(channel.stepIndex);
    }
}

}  // namespace audio::codec::ima
