#include "audio/RateConverter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <numbers>
#include <utility>

#include "audio/CpuDispatch.h"

#if ORVANE_HAS_AVX2_COPIES
#include <immintrin.h>
#endif

namespace audio {

struct RateConverter::LoopState {
    static constexpr int kRowStride = RateConverter::kRowStride;
    static constexpr int kNarrowRowStride = RateConverter::kNarrowRowStride;
    static constexpr int kPlaneStride = RateConverter::kPlaneStride;

    const int32_t* coefficients;
    const Sample* planes;
    const int16_t* coefficients16;
    const int16_t* planes16;
    bool narrow;  // the block and the coefficients fit the 16-bit form
    int phases;
    int64_t stepWhole;
    int stepFraction;
    uint32_t rounding;
    int leftShift;
    int rightShift;
    int phase;
    int64_t readIndex;
};

namespace {

constexpr uint32_t kMaxDoubledFullScale = 0x100000;
constexpr int kMaxPhases = 255;
constexpr double kRatioTolerance = 0.001;
// Below this cutoff (as a fraction of the input Nyquist frequency) the sinc's main lobe no
// longer fits in the 63 taps and the filter loses its gain; see DesignFilter.
constexpr double kMinCutoff = 1.0 / 32.0;
// How far the inner source stands past the frame the filter is centred on at read index 0:
// the centre tap sits 31 frames into the 63 kept frames, and a whole block follows them.
constexpr int64_t kInnerLead = 63 + kMaxBlockFrames - 31;

int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

int32_t ClampToInt32(int64_t value) {
    return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// The modified Bessel function I0 from the first seven terms of its series, as the filter's
// coefficients are defined with it.
double BesselI0(double x) {
    const double quarterSquare = x * x / 4.0;
    double term = 1.0;
    double sum = 1.0;
    for (int k = 1; k <= 6; ++k) {
        term *= quarterSquare / (static_cast<double>(k) * static_cast<double>(k));
        sum += term;
    }
    return sum;
}

uint32_t ConvertedFullScale(uint32_t innerFullScale) {
    return innerFullScale <= kMaxDoubledFullScale ? innerFullScale * 2 : innerFullScale;
}

// One output sample: the two 32-tap halves are summed separately with 32-bit wrap-around
// (products of 16-bit samples and coefficients below 2^16 fit), halved, added and shifted back
// to the input's level.
inline Sample FilterSample(const int32_t* taps, const Sample* input, uint32_t rounding,
                           int leftShift, int rightShift) {
    uint32_t first = 0;
    uint32_t second = 0;
    for (int k = 0; k < 32; ++k) {
        first += static_cast<uint32_t>(taps[k]) * static_cast<uint32_t>(input[k]);
    }
    for (int k = 32; k < 64; ++k) {
        second += static_cast<uint32_t>(taps[k]) * static_cast<uint32_t>(input[k]);
    }
    const uint32_t sum = static_cast<uint32_t>(static_cast<int32_t>(first) >> 1) +
                         static_cast<uint32_t>(static_cast<int32_t>(second) >> 1) + rounding;
    return static_cast<int32_t>(sum << leftShift) >> rightShift;
}

// Moves the filter on by one output frame: M ÷ L input frames.
template <typename State>
ORVANE_ALWAYS_INLINE void Advance(const State& state, int& phase, int64_t& readIndex) {
    phase += state.stepFraction;
    readIndex += state.stepWhole;
    if (phase >= state.phases) {
        phase -= state.phases;
        ++readIndex;
    }
}

// Output frames until `frames` are made or the block runs out (the read index reaches the
// block's end); returns the number made. `State` is RateConverter::LoopState. Both copies keep
// what the loop needs in locals: stores to `out` could otherwise alias the state and force
// reloads on every frame.
template <int kChannels, typename State>
int LoopPortable(State& state, Sample* out, int frames) {
    const uint32_t rounding = state.rounding;
    const int leftShift = state.leftShift;
    const int rightShift = state.rightShift;
    int phase = state.phase;
    int64_t readIndex = state.readIndex;
    int i = 0;
    for (; i < frames && readIndex < kMaxBlockFrames; ++i) {
        const int32_t* taps = state.coefficients + static_cast<std::ptrdiff_t>(phase) * State::kRowStride;
        const Sample* input = state.planes + readIndex;
        for (int c = 0; c < kChannels; ++c) {
            out[kChannels * i + c] = FilterSample(taps, input + c * State::kPlaneStride, rounding,
                                                  leftShift, rightShift);
        }
        Advance(state, phase, readIndex);
    }
    state.phase = phase;
    state.readIndex = readIndex;
    return i;
}

#if ORVANE_HAS_AVX2_COPIES

// The same sums in 256-bit vectors. Two output samples are made together (the two channels of
// a frame, or two frames of mono) so that one horizontal reduction serves both.
//
// While every sample of the planes fits 16 bits (all but the rare block holding 32768 after
// scaling) and every coefficient c lies in −32768 … 65535, the products are taken 16 bits at a
// time: with c = low + 65536 × high, low = c as a signed 16-bit value and high 0 or 1,
// c × s ≡ low × s + 65536 × high × s modulo 2^32, so pairs of 16 × 16-bit products (which
// wrap only where the 32-bit sum would) plus the high parts shifted up give exactly the
// wrapped 32-bit sums. High parts are 1 only next to the centre tap; taps 16 … 47 carry them.

ORVANE_TARGET_AVX2 inline __m256i Load256(const void* values) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(values));
}

// The partial sums of the first and of the second half of one output sample, eight lanes each.
template <bool kNarrow, typename State>
ORVANE_TARGET_AVX2 inline void HalfSums(const State& state, int phase, int64_t index,
                                        int channel, __m256i& first, __m256i& second) {
    const std::ptrdiff_t plane = static_cast<std::ptrdiff_t>(channel) * State::kPlaneStride;
    if constexpr (kNarrow) {
        const int16_t* taps =
            state.coefficients16 + static_cast<std::ptrdiff_t>(phase) * State::kNarrowRowStride;
        const int16_t* input = state.planes16 + plane + index;
        const __m256i s1 = Load256(input + 16);
        const __m256i s2 = Load256(input + 32);
        first = _mm256_add_epi32(_mm256_madd_epi16(Load256(input), Load256(taps)),
                                 _mm256_madd_epi16(s1, Load256(taps + 16)));
        second = _mm256_add_epi32(_mm256_madd_epi16(s2, Load256(taps + 32)),
                                  _mm256_madd_epi16(Load256(input + 48), Load256(taps + 48)));
        first = _mm256_add_epi32(first,
                                 _mm256_slli_epi32(_mm256_madd_epi16(s1, Load256(taps + 64)), 16));
        second = _mm256_add_epi32(
            second, _mm256_slli_epi32(_mm256_madd_epi16(s2, Load256(taps + 80)), 16));
    } else {
        const int32_t* taps =
            state.coefficients + static_cast<std::ptrdiff_t>(phase) * State::kRowStride;
        const Sample* input = state.planes + plane + index;
        first = _mm256_mullo_epi32(Load256(taps), Load256(input));
        second = _mm256_mullo_epi32(Load256(taps + 32), Load256(input + 32));
        for (int k = 8; k < 32; k += 8) {
            first = _mm256_add_epi32(
                first, _mm256_mullo_epi32(Load256(taps + k), Load256(input + k)));
            second = _mm256_add_epi32(
                second, _mm256_mullo_epi32(Load256(taps + 32 + k), Load256(input + 32 + k)));
        }
    }
}

// Output samples a (lane 0) and b (lane 2) from their half sums, each as FilterSample ends.
ORVANE_TARGET_AVX2 inline __m128i FinishPair(__m256i firstA, __m256i secondA, __m256i firstB,
                                             __m256i secondB, __m128i rounding,
                                             __m128i leftShift, __m128i rightShift) {
    const __m256i quarters = _mm256_hadd_epi32(_mm256_hadd_epi32(firstA, secondA),
                                               _mm256_hadd_epi32(firstB, secondB));
    // First and second half of a, then of b.
    const __m128i halves = _mm_add_epi32(_mm256_castsi256_si128(quarters),
                                         _mm256_extracti128_si256(quarters, 1));
    const __m128i halved = _mm_srai_epi32(halves, 1);
    const __m128i sum = _mm_add_epi32(_mm_add_epi32(halved, _mm_srli_epi64(halved, 32)), rounding);
    return _mm_sra_epi32(_mm_sll_epi32(sum, leftShift), rightShift);
}

template <int kChannels, bool kNarrow, typename State>
ORVANE_TARGET_AVX2 inline int RunAvx2(State& state, Sample* out, int frames) {
    const __m128i rounding = _mm_set1_epi32(static_cast<int32_t>(state.rounding));
    const __m128i leftShift = _mm_cvtsi32_si128(state.leftShift);
    const __m128i rightShift = _mm_cvtsi32_si128(state.rightShift);
    int phase = state.phase;
    int64_t readIndex = state.readIndex;
    int i = 0;
    __m256i firstA, secondA, firstB, secondB;
    while (i < frames && readIndex < kMaxBlockFrames) {
        HalfSums<kNarrow>(state, phase, readIndex, 0, firstA, secondA);
        if constexpr (kChannels == 2) {
            HalfSums<kNarrow>(state, phase, readIndex, 1, firstB, secondB);
            Advance(state, phase, readIndex);
            const __m128i pair = FinishPair(firstA, secondA, firstB, secondB, rounding,
                                            leftShift, rightShift);
            out[2 * i] = _mm_cvtsi128_si32(pair);
            out[2 * i + 1] = _mm_extract_epi32(pair, 2);
            ++i;
            continue;
        }
        Advance(state, phase, readIndex);
        if (i + 1 < frames && readIndex < kMaxBlockFrames) {
            HalfSums<kNarrow>(state, phase, readIndex, 0, firstB, secondB);
            Advance(state, phase, readIndex);
            const __m128i pair = FinishPair(firstA, secondA, firstB, secondB, rounding,
                                            leftShift, rightShift);
            out[i] = _mm_cvtsi128_si32(pair);
            out[i + 1] = _mm_extract_epi32(pair, 2);
            i += 2;
        } else {
            out[i] = _mm_cvtsi128_si32(FinishPair(firstA, secondA, firstA, secondA, rounding,
                                                  leftShift, rightShift));
            ++i;
        }
    }
    state.phase = phase;
    state.readIndex = readIndex;
    return i;
}

template <int kChannels, typename State>
ORVANE_TARGET_AVX2 int LoopAvx2(State& state, Sample* out, int frames) {
    return state.narrow ? RunAvx2<kChannels, true>(state, out, frames)
                        : RunAvx2<kChannels, false>(state, out, frames);
}

#else

// Never picked where there are no AVX2 copies.
template <int kChannels, typename State>
int LoopAvx2(State& state, Sample* out, int frames) {
    return LoopPortable<kChannels>(state, out, frames);
}

#endif

}  // namespace

RateConverter::RateConverter(AudioSourcePtr inner, int64_t targetRate)
    : FilterSource(inner, targetRate, ConvertedFullScale(InnerFullScale(inner)),
                   InnerChannels(inner)) {
    if (!IsValid()) return;
    if (!DesignFilter(static_cast<double>(m_inner->SampleRate()),
                      static_cast<double>(SampleRate()))) {
        MarkInvalid();
        return;
    }
    if (!Converts()) return;

    m_loop = Channels() == 1 ? PickCopy(&LoopPortable<1, LoopState>, &LoopAvx2<1, LoopState>)
                             : PickCopy(&LoopPortable<2, LoopState>, &LoopAvx2<2, LoopState>);
    m_planes.assign(static_cast<size_t>(Channels()) * kPlaneStride, 0);
    const bool avx2 = m_loop == &LoopAvx2<1, LoopState> || m_loop == &LoopAvx2<2, LoopState>;
    if (ORVANE_HAS_AVX2_COPIES && avx2 && MakeNarrowCoefficients()) {
        m_narrowCoefficients = true;
        m_planes16.assign(m_planes.size(), 0);
    }
    m_staging.assign(static_cast<size_t>(Channels()) * kMaxBlockFrames, 0);
    // The first output frame is centred on the inner source's first frame: the history is 31
    // frames of silence and then 32 frames of input.
    m_inner->Read(m_staging.data(), kHistory - kCentreTap);
    Deinterleave(kCentreTap, kHistory - kCentreTap);
    ReadBlock();
    m_readIndex = 0;
    m_phase = 0;
}

bool RateConverter::DesignFilter(double inputRate, double outputRate) {
    const double ratio = inputRate / outputRate;
    double best = ratio;
    int phases = 0;
    for (int n = 1; n <= kMaxPhases; ++n) {
        const double m = std::round(n * ratio);
        const double error = std::fabs(ratio - m / n);
        if (error < best) {
            best = error;
            phases = n;
            if (error < kRatioTolerance) break;
        }
    }
    // Only when no n gives a step of at least one input frame (upsampling by more than 510).
    if (phases == 0) return false;
    const double step = std::round(phases * ratio);
    if (step > static_cast<double>(std::numeric_limits<int32_t>::max() - kMaxPhases)) {
        return false;
    }
    m_phases = phases;
    m_step = static_cast<int64_t>(step);
    m_stepWhole = m_step / m_phases;
    m_stepFraction = static_cast<int>(m_step % m_phases);

    double cutoff = 1.0 - 1.6 / 63.0;
    double beta = 2.12;
    if (inputRate >= outputRate) {
        // Guard band of 3/63 below the output's Nyquist frequency. Past a ratio of about 12:1
        // that leaves too little (or a negative) cutoff, which would give a quiet or inverted
        // signal, so the cutoff is held at the lowest value the taps can still express.
        cutoff = std::max(outputRate / inputRate - 3.0 / 63.0, kMinCutoff);
        beta = 4.538;
    }
    const double pi = std::numbers::pi;
    const double scale = cutoff * 65536.0 / BesselI0(beta);
    m_coefficients.assign(static_cast<size_t>(m_phases) * kRowStride, 0);
    for (int p = 0; p < m_phases; ++p) {
        int32_t* row = &m_coefficients[static_cast<size_t>(p) * kRowStride];
        for (int k = 0; k < kTaps; ++k) {
            const double t =
                static_cast<double>(k - kCentreTap) - static_cast<double>(p) / m_phases;
            if (t == 0.0) {
                row[k] = static_cast<int32_t>(cutoff * 65536.0 + 0.5);
                continue;
            }
            const double x = pi * cutoff * t;
            const double h =
                std::sin(x) / x * scale * BesselI0(beta * std::sqrt(1.0 - t * t / 1024.0));
            row[k] = static_cast<int32_t>(std::round(h));
        }
    }
    return true;
}

bool RateConverter::MakeNarrowCoefficients() {
    constexpr int kFirstHighTap = 16;
    constexpr int kHighTaps = 32;
    m_coefficients16.assign(static_cast<size_t>(m_phases) * kNarrowRowStride, 0);
    for (int p = 0; p < m_phases; ++p) {
        const int32_t* row = &m_coefficients[static_cast<size_t>(p) * kRowStride];
        int16_t* narrow = &m_coefficients16[static_cast<size_t>(p) * kNarrowRowStride];
        for (int k = 0; k < kRowStride; ++k) {
            const int32_t c = row[k];
            const bool high = c > std::numeric_limits<int16_t>::max();
            if (c < std::numeric_limits<int16_t>::min() || c > 0xFFFF) return false;
            if (high && (k < kFirstHighTap || k >= kFirstHighTap + kHighTaps)) return false;
            narrow[k] = static_cast<int16_t>(high ? c - 0x10000 : c);
            if (high) narrow[kRowStride + k - kFirstHighTap] = 1;
        }
    }
    return true;
}

int32_t RateConverter::Coefficient(int phase, int tap) const {
    if (phase < 0 || phase >= m_phases || tap < 0 || tap >= kTaps || m_coefficients.empty()) {
        return 0;
    }
    return m_coefficients[static_cast<size_t>(phase) * kRowStride + static_cast<size_t>(tap)];
}

void RateConverter::Deinterleave(int first, int frames) {
    const Sample* in = m_staging.data();
    if (Channels() == 1) {
        std::memcpy(&m_planes[static_cast<size_t>(first)], in,
                    static_cast<size_t>(frames) * sizeof(Sample));
        return;
    }
    Sample* left = &m_planes[static_cast<size_t>(first)];
    Sample* right = left + kPlaneStride;
    for (int i = 0; i < frames; ++i) {
        left[i] = in[2 * i];
        right[i] = in[2 * i + 1];
    }
}

void RateConverter::ReadBlock() {
    m_inner->Read(m_staging.data(), kMaxBlockFrames);
    Deinterleave(kHistory, kMaxBlockFrames);

    // The smallest shift that brings the peak below 32768 depends only on the peak's highest
    // set bit, which is the highest set bit of all magnitudes or-ed together.
    const size_t count = m_planes.size();
    Sample* samples = m_planes.data();
    uint32_t bits = 0;
    for (size_t i = 0; i < count; ++i) {
        const int32_t sign = samples[i] >> 31;
        bits |= (static_cast<uint32_t>(samples[i]) ^ static_cast<uint32_t>(sign)) -
                static_cast<uint32_t>(sign);
    }
    const int shift = std::max(0, static_cast<int>(std::bit_width(bits)) - 15);
    if (shift > 0) {
        // (sample + 2^shift ÷ 2) >> shift without the overflow of the addition.
        for (size_t i = 0; i < count; ++i) {
            samples[i] = (samples[i] >> shift) + ((samples[i] >> (shift - 1)) & 1);
        }
    }
    m_blockShift = shift;
    const int outputShift = 15 - shift;
    m_outputRightShift = std::max(outputShift, 0);
    m_outputLeftShift = std::max(-outputShift, 0);
    m_rounding = outputShift > 0 ? (1u << outputShift) / 2 : 0;

    if (!m_narrowCoefficients) return;
    // After scaling, samples lie in −32768 … 32768; only the top value lacks a 16-bit form.
    int16_t* narrow = m_planes16.data();
    bool wide = false;
    for (size_t i = 0; i < count; ++i) {
        wide |= samples[i] > std::numeric_limits<int16_t>::max();
        narrow[i] = static_cast<int16_t>(samples[i]);
    }
    m_narrowBlock = !wide;
}

void RateConverter::Refill() {
    // The kept frames go back to their level before this block's scaling; the new block's
    // peak decides how all of them are scaled.
    for (int c = 0; c < Channels(); ++c) {
        Sample* plane = &m_planes[static_cast<size_t>(c) * kPlaneStride];
        for (int i = 0; i < kHistory; ++i) {
            plane[i] = static_cast<int32_t>(static_cast<uint32_t>(plane[kMaxBlockFrames + i])
                                            << m_blockShift);
        }
    }
    ReadBlock();
    m_readIndex -= kMaxBlockFrames;
}

void RateConverter::Produce(Sample* out, int frames) {
    LoopState state{m_coefficients.data(), m_planes.data(),   m_coefficients16.data(),
                    m_planes16.data(),     NarrowBlock(),      m_phases,
                    m_stepWhole,           m_stepFraction,     m_rounding,
                    m_outputLeftShift,     m_outputRightShift, m_phase,
                    m_readIndex};
    const size_t channels = static_cast<size_t>(Channels());
    while (frames > 0) {
        if (state.readIndex >= kMaxBlockFrames) {
            m_readIndex = state.readIndex;
            do {
                Refill();
            } while (m_readIndex >= kMaxBlockFrames);
            state.readIndex = m_readIndex;
            state.narrow = NarrowBlock();
            state.rounding = m_rounding;
            state.leftShift = m_outputLeftShift;
            state.rightShift = m_outputRightShift;
        }
        const int made = m_loop(state, out, frames);
        out += static_cast<size_t>(made) * channels;
        frames -= made;
    }
    m_phase = state.phase;
    m_readIndex = state.readIndex;
}

void RateConverter::Read(Sample* buffer, int frames) {
    if (frames <= 0) return;
    if (!Converts()) {
        std::fill_n(buffer, static_cast<size_t>(frames) * static_cast<size_t>(Channels()), 0);
        return;
    }
    Produce(buffer, frames);
}

void RateConverter::Seek(int32_t frame) {
    if (!Converts()) return;
    // Output frame f is centred on input frame f × M ÷ L, with the remainder as the phase.
    const int64_t scaled = static_cast<int64_t>(frame) * m_step;
    const int64_t input = FloorDiv(scaled, m_phases);
    m_phase = static_cast<int>(scaled - input * m_phases);
    m_inner->Seek(ClampToInt32(input - kCentreTap));
    m_inner->Read(m_staging.data(), kHistory);
    Deinterleave(0, kHistory);
    ReadBlock();
    m_readIndex = 0;
}

int32_t RateConverter::GetPosition() {
    if (!Converts()) return 0;
    // Input frame at the centre of the next output frame, then exactly back to output frames:
    // f × M = input × L + phase holds after every frame.
    const int64_t input = static_cast<int64_t>(m_inner->GetPosition()) - kInnerLead + m_readIndex;
    return ClampToInt32(FloorDiv(input * m_phases + m_phase, m_step));
}

int32_t RateConverter::GetLength() {
    if (!IsValid()) return 0;
    const int64_t innerLength = m_inner->GetLength();
    return ClampToInt32(innerLength / m_step * m_phases + innerLength % m_step * m_phases / m_step);
}

}  // namespace audio
