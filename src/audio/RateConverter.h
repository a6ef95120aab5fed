#pragma once

#include <cstdint>
#include <vector>

#include "audio/FilterSource.h"

namespace audio {

// Changes the sample rate of a mono or stereo source with a polyphase windowed-sinc filter of
// 63 taps, all in 32-bit integer arithmetic (the same input always gives the same samples).
//
// The ratio input rate ÷ output rate is approximated by M ÷ L with L ≤ 255 phases. Output
// frame f is the filter centred on input frame f × M ÷ L. Input is taken in blocks of
// kMaxBlockFrames frames; each block (with the 63 frames kept before it) is scaled down by a
// power of two so that every sample lies within ±32768, which keeps the 63 products of an output
// sample within 32 bits, and the output is scaled back up by the same power.
//
// The output has the target rate, the inner source's channels and twice the inner full scale
// when that is at most 0x100000 (the filter can overshoot), else the inner full scale; the
// samples themselves keep the inner source's level. A converter that cannot convert is invalid
// (silent, with length 0, never positioned): a target rate below 1, a ratio that 255 phases
// cannot express (upsampling by more than 510), and more than 2 channels.
//
// The filter loop and the per-block scaling have AVX2 copies, picked when the converter is
// made (CpuDispatch.h); both copies give the same samples.
//
// Construction reads from the inner source (its first 8224 frames from where it stands) and
// Seek repositions it. Not thread-safe.
class RateConverter final : public FilterSource {
  public:
    RateConverter(AudioSourcePtr inner, int64_t targetRate);

    // Any number of frames; missing input is silence as the inner source gives it.
    void Read(Sample* buffer, int frames) override;
    // Output frame; also negative. Ignored on an invalid converter.
    void Seek(int32_t frame) override;
    // The output frame the next Read starts with, derived from the inner source's position.
    int32_t GetPosition() override;
    // Inner length × L ÷ M, rounded down.
    int32_t GetLength() override;

    int Phases() const { return m_phases; }       // L
    int64_t InputStep() const { return m_step; }  // M
    // Filter coefficient of `phase` (0 … L − 1) and `tap` (0 … 62) in 16-bit fixed point;
    // the taps of one phase add up to about 65536.
    int32_t Coefficient(int phase, int tap) const;

  private:
    static constexpr int kTaps = 63;
    static constexpr int kCentreTap = 31;
    // Taps are stored in rows of 64 (the last one 0) so each half of the filter is 32 values.
    static constexpr int kRowStride = 64;
    static constexpr int kHalfTaps = 32;
    static constexpr int kHistory = kTaps;
    // One plane per channel: 63 history frames, a block, and one zero frame read by the
    // padding tap.
    static constexpr int kPlaneStride = kHistory + kMaxBlockFrames + 1;
    // 16-bit rows for the AVX2 loop: the 64 taps, then masks for taps 31 and 32
    // (RateConverter.cpp).
    static constexpr int kNarrowRowStride = 72;

    bool NarrowBlock() const { return m_narrowCoefficients && m_narrowBlock; }
    bool DesignFilter(double inputRate, double outputRate);
    // Fills m_coefficients16 when every coefficient has the 16-bit form the AVX2 loop takes;
    // returns whether it did.
    bool MakeNarrowCoefficients();
    // Copies `frames` interleaved frames of m_staging into the planes from `first`.
    void Deinterleave(int first, int frames);
    // Reads the next block behind the history in the planes and rescales the planes.
    void ReadBlock();
    // Moves the last 63 frames to the front and reads the next block.
    void Refill();
    void Produce(Sample* out, int frames);

    // What the filter loop carries from one output frame to the next (RateConverter.cpp).
    struct LoopState;
    // Produces up to `frames` frames into `out` from the current block and returns how many:
    // fewer when the block runs out. One per channel count, portable or AVX2, picked at
    // construction with m_avx2.
    using LoopFunction = int (*)(LoopState& state, Sample* out, int frames);
    LoopFunction m_loop = nullptr;

    int m_phases = 1;                     // L
    int64_t m_step = 1;                   // M
    int64_t m_stepWhole = 1;              // M ÷ L
    int m_stepFraction = 0;               // M mod L
    std::vector<int32_t> m_coefficients;  // L rows of kRowStride

    int m_phase = 0;          // 0 … L − 1
    int64_t m_readIndex = 0;  // plane index of the first tap's frame
    int m_blockShift = 0;
    uint32_t m_rounding = 0;
    int m_outputRightShift = 15;
    int m_outputLeftShift = 0;
    std::vector<Sample> m_planes;   // channels × kPlaneStride
    std::vector<Sample> m_staging;  // one interleaved block from the inner source
    // Whether the AVX2 copies of the loops run (see CpuDispatch.h), and their 16-bit copies of
    // coefficients and planes, kept only when the coefficients have that form.
    bool m_avx2 = false;
    bool m_narrowCoefficients = false;
    bool m_narrowBlock = false;             // every sample of the planes fits 16 bits
    std::vector<int16_t> m_coefficients16;  // L rows of kNarrowRowStride
    std::vector<int16_t> m_planes16;        // m_planes in 16 bits
};

}  // namespace audio
