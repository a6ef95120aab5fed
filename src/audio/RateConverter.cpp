#include "audio/RateConverter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <numbers>
#include <type_traits>
#include <utility>

#include "audio/CpuDispatch.h"

#if ORVANE_HAS_AVX2_COPIES
#include <immintrin.h>
#endif

namespace audio {

// The strides are repeated here for the loop templates, which cannot name the class's own.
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

// The per-sample work on each block, also with an AVX2 copy: at 44.1 kHz stereo to 8000 Hz
// there are eleven input samples per output frame.

// The smallest shift that brings the peak below 32768 depends only on the peak's highest set
// bit, which is the highest set bit of all magnitudes or-ed together.
ORVANE_ALWAYS_INLINE uint32_t MagnitudeBitsLoop(const Sample* samples, size_t count) {
    uint32_t bits = 0;
    for (size_t i = 0; i < count; ++i) {
        const int32_t sign = samples[i] >> 31;
        bits |= (static_cast<uint32_t>(samples[i]) ^ static_cast<uint32_t>(sign)) -
                static_cast<uint32_t>(sign);
    }
    return bits;
}

// (sample + 2^shift ÷ 2) >> shift without the overflow of the addition; `shift` ≥ 1.
ORVANE_ALWAYS_INLINE void ScaleLoop(Sample* samples, size_t count, int shift) {
    for (size_t i = 0; i < count; ++i) {
        samples[i] = (samples[i] >> shift) + ((samples[i] >> (shift - 1)) & 1);
    }
}

uint32_t MagnitudeBitsPortable(const Sample* samples, size_t count) {
    return MagnitudeBitsLoop(samples, count);
}

ORVANE_TARGET_AVX2 uint32_t MagnitudeBitsAvx2(const Sample* samples, size_t count) {
    return MagnitudeBitsLoop(samples, count);
}

void ScalePortable(Sample* samples, size_t count, int shift) {
    ScaleLoop(samples, count, shift);
}

ORVANE_TARGET_AVX2 void ScaleAvx2(Sample* samples, size_t count, int shift) {
    ScaleLoop(samples, count, shift);
}

// Copies scaled samples into 16 bits for the AVX2 filter loop. After scaling they lie in
// −32768 … 32768; returns false when the top value, which has no 16-bit form, occurs.
ORVANE_TARGET_AVX2 bool NarrowAvx2(const Sample* samples, int16_t* narrow, size_t count) {
    int32_t top = std::numeric_limits<int32_t>::min();
    for (size_t i = 0; i < count; ++i) {
        top = std::max(top, samples[i]);
        narrow[i] = static_cast<int16_t>(samples[i]);
    }
    return top <= std::numeric_limits<int16_t>::max();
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
        const int32_t* taps =
            state.coefficients + static_cast<std::ptrdiff_t>(phase) * State::kRowStride;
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
// time: c as a signed 16-bit value is c or c − 65536, and c × s ≡ (c − 65536) × s + (s << 16)
// modulo 2^32. So sums of pairs of 16 × 16-bit products (whose one overflow, −32768 × −32768
// twice, wraps as the 32-bit sum does) plus s << 16 for the taps of 32768 and more give exactly
// the wrapped 32-bit sums. Only the centre tap (31) and the one after it come that close to
// unity gain; MakeNarrowCoefficients refuses a filter that would need more.

ORVANE_TARGET_AVX2 inline __m256i Load256(const void* values) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(values));
}

// Partial sums of the first and of the second half of one output sample, eight lanes each.
template <bool kNarrow, typename State>
ORVANE_TARGET_AVX2 inline void HalfSums(const State& state, int phase, const void* input,
                                        __m256i& first, __m256i& second) {
    if constexpr (kNarrow) {
        const int16_t* taps =
            state.coefficients16 + static_cast<std::ptrdiff_t>(phase) * State::kNarrowRowStride;
        const auto* samples = static_cast<const int16_t*>(input);
        first = _mm256_add_epi32(_mm256_madd_epi16(Load256(samples), Load256(taps)),
                                 _mm256_madd_epi16(Load256(samples + 16), Load256(taps + 16)));
        second = _mm256_add_epi32(_mm256_madd_epi16(Load256(samples + 32), Load256(taps + 32)),
                                  _mm256_madd_epi16(Load256(samples + 48), Load256(taps + 48)));
    } else {
        const int32_t* taps =
            state.coefficients + static_cast<std::ptrdiff_t>(phase) * State::kRowStride;
        const auto* samples = static_cast<const Sample*>(input);
        first = _mm256_mullo_epi32(Load256(taps), Load256(samples));
        second = _mm256_mullo_epi32(Load256(taps + 32), Load256(samples + 32));
        for (int k = 8; k < 32; k += 8) {
            first = _mm256_add_epi32(first,
                                     _mm256_mullo_epi32(Load256(taps + k), Load256(samples + k)));
            second = _mm256_add_epi32(
                second, _mm256_mullo_epi32(Load256(taps + 32 + k), Load256(samples + 32 + k)));
        }
    }
}

// In the 16-bit form, what taps 31 and 32 of outputs a and b add above the 16-bit products:
// lanes hold the first and second half of a, then of b, as FinishPair sums them.
template <typename State>
ORVANE_TARGET_AVX2 inline __m128i CentreTerms(const State& state, int phaseA, const void* inputA,
                                              int phaseB, const void* inputB) {
    const auto* a = static_cast<const int16_t*>(inputA) + 31;
    const auto* b = static_cast<const int16_t*>(inputB) + 31;
    const __m128i centre = _mm_unpacklo_epi32(_mm_loadu_si32(a), _mm_loadu_si32(b));
    const __m128i shifted = _mm_unpacklo_epi16(_mm_setzero_si128(), centre);
    const int16_t* rowA =
        state.coefficients16 + static_cast<std::ptrdiff_t>(phaseA) * State::kNarrowRowStride + 64;
    const int16_t* rowB =
        state.coefficients16 + static_cast<std::ptrdiff_t>(phaseB) * State::kNarrowRowStride + 64;
    const __m128i masks = _mm_unpacklo_epi64(
        _mm_loadl_epi64(static_cast<const __m128i*>(static_cast<const void*>(rowA))),
        _mm_loadl_epi64(static_cast<const __m128i*>(static_cast<const void*>(rowB))));
    return _mm_and_si128(shifted, masks);
}

// Output samples a (lane 0) and b (lane 2) from their half sums, each as FilterSample ends.
ORVANE_TARGET_AVX2 inline __m128i FinishPair(__m256i firstA, __m256i secondA, __m256i firstB,
                                             __m256i secondB, __m128i extra, __m128i rounding,
                                             __m128i leftShift, __m128i rightShift) {
    const __m256i quarters =
        _mm256_hadd_epi32(_mm256_hadd_epi32(firstA, secondA), _mm256_hadd_epi32(firstB, secondB));
    // First and second half of a, then of b.
    const __m128i halves = _mm_add_epi32(
        _mm_add_epi32(_mm256_castsi256_si128(quarters), _mm256_extracti128_si256(quarters, 1)),
        extra);
    const __m128i halved = _mm_srai_epi32(halves, 1);
    const __m128i sum = _mm_add_epi32(_mm_add_epi32(halved, _mm_srli_epi64(halved, 32)), rounding);
    return _mm_sra_epi32(_mm_sll_epi32(sum, leftShift), rightShift);
}

template <int kChannels, bool kNarrow, typename State>
ORVANE_TARGET_AVX2 inline int RunAvx2(State& state, Sample* out, int frames) {
    using Input = std::conditional_t<kNarrow, int16_t, Sample>;
    const Input* planes;
    if constexpr (kNarrow) {
        planes = state.planes16;
    } else {
        planes = state.planes;
    }
    const __m128i rounding = _mm_set1_epi32(static_cast<int32_t>(state.rounding));
    const __m128i leftShift = _mm_cvtsi32_si128(state.leftShift);
    const __m128i rightShift = _mm_cvtsi32_si128(state.rightShift);
    const State steps = state;  // read once: stores to `out` could alias the state
    int phase = state.phase;
    int64_t readIndex = state.readIndex;
    int i = 0;
    __m256i firstA, secondA, firstB, secondB;
    while (i < frames && readIndex < kMaxBlockFrames) {
        const int phaseA = phase;
        const Input* inputA = planes + readIndex;
        Advance(steps, phase, readIndex);
        int phaseB = phaseA;
        const Input* inputB = inputA + State::kPlaneStride;
        int made = 2;
        if constexpr (kChannels == 1) {
            phaseB = phase;
            inputB = planes + readIndex;
            if (i + 1 < frames && readIndex < kMaxBlockFrames) {
                Advance(steps, phase, readIndex);
            } else {
                inputB = inputA;
                phaseB = phaseA;
                made = 1;
            }
        }
        HalfSums<kNarrow>(steps, phaseA, inputA, firstA, secondA);
        HalfSums<kNarrow>(steps, phaseB, inputB, firstB, secondB);
        __m128i extra = _mm_setzero_si128();
        if constexpr (kNarrow) extra = CentreTerms(steps, phaseA, inputA, phaseB, inputB);
        const __m128i pair =
            FinishPair(firstA, secondA, firstB, secondB, extra, rounding, leftShift, rightShift);
        if (kChannels == 2 || made == 2) {
            out[kChannels * i] = _mm_cvtsi128_si32(pair);
            out[kChannels * i + 1] = _mm_extract_epi32(pair, 2);
        } else {
            out[i] = _mm_cvtsi128_si32(pair);
        }
        i += kChannels == 2 ? 1 : made;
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
    // Only the one- and two-channel loops exist; a converter that produced silence for the
    // rest while claiming a length would be taken for a valid one.
    if (Channels() > 2 || !DesignFilter(static_cast<double>(m_inner->SampleRate()),
                                        static_cast<double>(SampleRate()))) {
        MarkInvalid();
        return;
    }

    m_avx2 = UseAvx2Copies();
    if (Channels() == 1) {
        m_loop = m_avx2 ? &LoopAvx2<1, LoopState> : &LoopPortable<1, LoopState>;
    } else {
        m_loop = m_avx2 ? &LoopAvx2<2, LoopState> : &LoopPortable<2, LoopState>;
    }
    m_planes.assign(static_cast<size_t>(Channels()) * kPlaneStride, 0);
    if (m_avx2 && MakeNarrowCoefficients()) {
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
    // Each row: the 64 taps as signed 16-bit values, then two 32-bit masks, all ones where
    // tap 31 and tap 32 are 32768 or more.
    constexpr int kCentreTaps[] = {kCentreTap, kCentreTap + 1};
    m_coefficients16.assign(static_cast<size_t>(m_phases) * kNarrowRowStride, 0);
    for (int p = 0; p < m_phases; ++p) {
        const int32_t* row = &m_coefficients[static_cast<size_t>(p) * kRowStride];
        int16_t* narrow = &m_coefficients16[static_cast<size_t>(p) * kNarrowRowStride];
        for (int k = 0; k < kRowStride; ++k) {
            const int32_t c = row[k];
            const bool high = c > std::numeric_limits<int16_t>::max();
            if (c < std::numeric_limits<int16_t>::min() || c > 0xFFFF) return false;
            if (high && k != kCentreTaps[0] && k != kCentreTaps[1]) return false;
            narrow[k] = static_cast<int16_t>(high ? c - 0x10000 : c);
        }
        for (int n = 0; n < 2; ++n) {
            const int16_t mask = row[kCentreTaps[n]] > std::numeric_limits<int16_t>::max() ? -1 : 0;
            narrow[kRowStride + 2 * n] = mask;
            narrow[kRowStride + 2 * n + 1] = mask;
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

    const size_t count = m_planes.size();
    Sample* samples = m_planes.data();
    const uint32_t bits =
        m_avx2 ? MagnitudeBitsAvx2(samples, count) : MagnitudeBitsPortable(samples, count);
    const int shift = std::max(0, static_cast<int>(std::bit_width(bits)) - 15);
    if (shift > 0) {
        if (m_avx2) {
            ScaleAvx2(samples, count, shift);
        } else {
            ScalePortable(samples, count, shift);
        }
    }
    m_blockShift = shift;
    const int outputShift = 15 - shift;
    m_outputRightShift = std::max(outputShift, 0);
    m_outputLeftShift = std::max(-outputShift, 0);
    m_rounding = outputShift > 0 ? (1u << outputShift) / 2 : 0;
    if (m_narrowCoefficients) m_narrowBlock = NarrowAvx2(samples, m_planes16.data(), count);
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
    LoopState state{.coefficients = m_coefficients.data(),
                    .planes = m_planes.data(),
                    .coefficients16 = m_coefficients16.data(),
                    .planes16 = m_planes16.data(),
                    .narrow = NarrowBlock(),
                    .phases = m_phases,
                    .stepWhole = m_stepWhole,
                    .stepFraction = m_stepFraction,
                    .rounding = m_rounding,
                    .leftShift = m_outputLeftShift,
                    .rightShift = m_outputRightShift,
                    .phase = m_phase,
                    .readIndex = m_readIndex};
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
    if (!IsValid()) {
        std::fill_n(buffer, static_cast<size_t>(frames) * static_cast<size_t>(Channels()), 0);
        return;
    }
    Produce(buffer, frames);
}

void RateConverter::Seek(int32_t frame) {
    if (!IsValid()) return;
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
    if (!IsValid()) return 0;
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
