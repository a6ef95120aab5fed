/*
 * Encodes and decodes single Microsoft ADPCM blocks. Channel holds one channel's predictor state,
 * and its Apply turns a 4-bit code into a sample and adapts the step. DecodeBlock and the encoder
 * both go through Apply, so the encoder tracks exactly what a decoder will rebuild. EncodeBlock
 * runs EncodeChannel once for every standard predictor of each channel and keeps the one with the
 * least squared error. It then runs that predictor again to collect the codes and header fields
 * and packs them as nibbles. FramesPerBlock and FramesInPart turn byte sizes into frame counts.
 */
#include "audio/codec/MsAdpcm.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "audio/LittleEndian.h"

namespace audio::codec::msadpcm {
namespace {

// Step scale for each code, in 1/256 units: after a code, the step becomes step × entry ÷ 256.
constexpr std::array<int, 16> kAdaptation = {230, 230, 230, 230, 307, 409, 512, 614,
                                             768, 614, 512, 409, 307, 230, 230, 230};
// Floor for every step, both the adapted step and the one InitialStep picks.
constexpr int kMinStep = 16;
// Valid streams never come near this; damaged ones are held below it so that the adaptation
// cannot overflow.
constexpr int kMaxStep = 1 << 21;

// One channel's predictor state, moved on by one code exactly as decoders do.
struct Channel {
    int coefficient1 = 256;
    int coefficient2 = 0;
    int step = kMinStep;
    int sample1 = 0;  // the latest sample
    int sample2 = 0;  // the one before

    // The coefficients are in 1/256 units, so the weighted sum is shifted down by 8. For example,
    // with {512, −256} and samples 100 then 90: (100 × 512 − 90 × 256) >> 8 = 110.
    int Predict() const {
        const int64_t sum = int64_t{sample1} * coefficient1 + int64_t{sample2} * coefficient2;
        return static_cast<int>(sum >> 8);
    }

    int16_t Apply(int code) {
        // Codes 8…15 stand for negative multiples, so 9 means −7 and 7 means 7.
        const int signedCode = code >= 8 ? code - 16 : code;
        const int64_t value = int64_t{Predict()} + int64_t{signedCode} * step;
        // The sample is clamped to 16 bits before it enters the history, so later predictions
        // start from what a decoder outputs.
        const int sample = static_cast<int>(std::clamp<int64_t>(value, -32768, 32767));
        sample2 = sample1;
        sample1 = sample;
        // The step is held within kMinStep…kMaxStep, so repeated large codes cannot grow it
        // without bound.
        step = std::clamp((kAdaptation[static_cast<size_t>(code)] * step) >> 8, kMinStep, kMaxStep);
        return static_cast<int16_t>(sample);
    }

    // The code whose reconstruction lies nearest to `sample`; applies it.
    int Encode(int sample) {
        const int error = sample - Predict();
        // This rounds |error| ÷ step to the nearest whole number, then limits it to the 4-bit
        // range −8…7. Error −300 at step 16: (300 + 8) ÷ 16 = 19, capped to −8, stored as code 8.
        int quotient = (std::abs(error) + step / 2) / step;
        quotient = error < 0 ? -std::min(quotient, 8) : std::min(quotient, 7);
        const int code = quotient & 0x0F;
        Apply(code);
        return code;
    }
};

int16_t Sample(const int16_t* in, int channels, int frame, int c) {
    return in[static_cast<size_t>(frame) * static_cast<size_t>(channels) + static_cast<size_t>(c)];
}

// A first step that lets the codes follow the block's opening from the start.
int InitialStep(const int16_t* in, int channels, int frames, int c, const Channel& model) {
    Channel probe = model;
    int64_t total = 0;
    int count = 0;
    // Looks at up to four frames from frame 2, using the true samples as history, and halves their
    // mean absolute prediction error; a two-frame block gets the minimum. The cap at 0x7FFF keeps
    // the step inside the signed 16-bit header field that DecodeBlock reads back.
    for (int frame = 2; frame < std::min(frames, 6); ++frame, ++count) {
        const int sample = Sample(in, channels, frame, c);
        total += std::abs(sample - probe.Predict());
        probe.sample2 = probe.sample1;
        probe.sample1 = sample;
    }
    const int64_t mean = count > 0 ? total / count : 0;
    return static_cast<int>(std::clamp<int64_t>(mean / 2, kMinStep, 0x7FFF));
}

// Encodes channel `c` of the block with predictor `predictor`; returns the squared error and,
// when `codes` is given, stores the codes (one per frame from frame 2).
int64_t EncodeChannel(const int16_t* in, int channels, int frames, int c, int predictor,
                      Channel& start, uint8_t* codes) {
    Channel channel;
    channel.coefficient1 = kStandardCoefficients[static_cast<size_t>(predictor)][0];
    channel.coefficient2 = kStandardCoefficients[static_cast<size_t>(predictor)][1];
    // Frames 0 and 1 go into the header as they are and seed the history; coding starts at frame
    // 2.
    channel.sample2 = Sample(in, channels, 0, c);
    channel.sample1 = Sample(in, channels, 1, c);
    channel.step = InitialStep(in, channels, frames, c, channel);
    // `start` keeps the state before any code is applied, which is exactly what the header must
    // carry.
    start = channel;
    int64_t error = 0;
    for (int frame = 2; frame < frames; ++frame) {
        const int sample = Sample(in, channels, frame, c);
        const int code = channel.Encode(sample);
        // The error is measured against the reconstructed sample, not the prediction, so it
        // reflects what a decoder will output.
        const int64_t difference = sample - channel.sample1;
        error += difference * difference;
        if (codes) codes[frame - 2] = static_cast<uint8_t>(code);
    }
    return error;
}

}  // namespace

int FramesPerBlock(int blockAlign, int channels) {
    const int header = kHeaderBytesPerChannel * channels;
    // The block needs room for the header plus one byte per channel. A 256-byte stereo block holds
    // (256 − 14) × 2 ÷ 2 + 2 = 244 frames; in mono it holds (256 − 7) × 2 + 2 = 500.
    if (channels < 1 || blockAlign < header + channels) return 0;
    return (blockAlign - header) * 2 / channels + 2;
}

int FramesInPart(size_t bytes, int channels, int frames) {
    const size_t header = static_cast<size_t>(kHeaderBytesPerChannel * channels);
    if (bytes < header) return 0;
    // Each byte past the header gives two codes, shared among the channels. A part shorter than
    // the header gives 0 frames; a part of exactly the header gives the two stored frames.
    const size_t codes = (bytes - header) * 2 / static_cast<size_t>(channels);
    return static_cast<int>(std::min<size_t>(codes + 2, static_cast<size_t>(frames)));
}

void DecodeBlock(const uint8_t* block, int channels, int frames, Coefficients coefficients,
                 int16_t* out) {
    // Only two states exist, so `channels` must be 1 or 2.
    Channel state[2];
    const size_t stride = static_cast<size_t>(channels);
    for (int c = 0; c < channels; ++c) {
        const uint8_t predictor = block[c];
        const auto& pair = coefficients[predictor < coefficients.size() ? predictor : 0];
        Channel& channel = state[c];
        channel.coefficient1 = pair[0];
        channel.coefficient2 = pair[1];
        // The step and both samples are read as signed 16-bit values; the first output frame is
        // sample2, the second is sample1.
        channel.step = static_cast<int16_t>(LoadLe16(block + channels + 2 * c));
        channel.sample1 = static_cast<int16_t>(LoadLe16(block + 3 * channels + 2 * c));
        channel.sample2 = static_cast<int16_t>(LoadLe16(block + 5 * channels + 2 * c));
        out[c] = static_cast<int16_t>(channel.sample2);
        out[stride + static_cast<size_t>(c)] = static_cast<int16_t>(channel.sample1);
    }
    // Code k is for channel k mod channels of frame 2 + k ÷ channels.
    const uint8_t* codes = block + kHeaderBytesPerChannel * channels;
    const size_t total = static_cast<size_t>(frames - 2) * stride;
    int16_t* samples = out + 2 * stride;
    if (channels == 1) {
        for (size_t k = 0; k < total; ++k) {
            // Code k lies in byte k ÷ 2, high nibble when k is even; in stereo the low bit of k
            // also picks the channel.
            const uint8_t byte = codes[k >> 1];
            samples[k] = state[0].Apply((k & 1) ? byte & 0x0F : byte >> 4);
        }
    } else {
        for (size_t k = 0; k < total; ++k) {
            const uint8_t byte = codes[k >> 1];
            samples[k] = state[k & 1].Apply((k & 1) ? byte & 0x0F : byte >> 4);
        }
    }
}

void EncodeBlock(const int16_t* in, int channels, int frames, int blockAlign, uint8_t* block) {
    // Zeroing first lets the nibbles be OR-ed in below and leaves unused trailing bytes at 0.
    std::memset(block, 0, static_cast<size_t>(blockAlign));
    uint8_t* codes = block + kHeaderBytesPerChannel * channels;
    const size_t perChannel = static_cast<size_t>(frames - 2);
    uint8_t channelCodes[2][8192];
    for (int c = 0; c < channels; ++c) {
        int best = 0;
        int64_t bestError = std::numeric_limits<int64_t>::max();
        Channel start;
        for (int predictor = 0; predictor < static_cast<int>(kStandardCoefficients.size());
             ++predictor) {
            const int64_t error = EncodeChannel(in, channels, frames, c, predictor, start, nullptr);
            // The strict comparison keeps the lowest predictor number on a tie.
            if (error < bestError) {
                bestError = error;
                best = predictor;
            }
        }
        // Encoding again with the winner fills the codes and leaves `start` holding that
        // predictor's header values.
        EncodeChannel(in, channels, frames, c, best, start, channelCodes[c]);
        block[c] = static_cast<uint8_t>(best);
        StoreLe16(block + channels + 2 * c, static_cast<uint16_t>(start.step));
        StoreLe16(block + 3 * channels + 2 * c, static_cast<uint16_t>(start.sample1));
        StoreLe16(block + 5 * channels + 2 * c, static_cast<uint16_t>(start.sample2));
    }
    for (size_t k = 0; k < perChannel * static_cast<size_t>(channels); ++k) {
        // Interleaves the per-channel codes so that code k belongs to channel k mod channels,
        // matching DecodeBlock.
        const uint8_t code = channelCodes[k % static_cast<size_t>(channels)][k / channels];
        codes[k >> 1] = static_cast<uint8_t>(codes[k >> 1] | ((k & 1) ? code : code << 4));
    }
}

}  // namespace audio::codec::msadpcm
