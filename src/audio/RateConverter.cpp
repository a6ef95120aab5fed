#include "audio/RateConverter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <numbers>
#include <utility>

namespace audio {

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

    m_planes.assign(static_cast<size_t>(Channels()) * kPlaneStride, 0);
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

template <int kChannels>
void RateConverter::Produce(Sample* out, int frames) {
    // Everything the loop needs is held in locals: stores to `out` could otherwise alias the
    // members and force reloads on every frame.
    const int phases = m_phases;
    const int64_t stepWhole = m_stepWhole;
    const int stepFraction = m_stepFraction;
    const int32_t* coefficients = m_coefficients.data();
    const Sample* planes = m_planes.data();
    int phase = m_phase;
    int64_t readIndex = m_readIndex;
    uint32_t rounding = m_rounding;
    int leftShift = m_outputLeftShift;
    int rightShift = m_outputRightShift;
    for (int i = 0; i < frames; ++i) {
        if (readIndex >= kMaxBlockFrames) {
            m_readIndex = readIndex;
            do {
                Refill();
            } while (m_readIndex >= kMaxBlockFrames);
            readIndex = m_readIndex;
            rounding = m_rounding;
            leftShift = m_outputLeftShift;
            rightShift = m_outputRightShift;
        }
        const int32_t* taps = coefficients + static_cast<std::ptrdiff_t>(phase) * kRowStride;
        const Sample* input = planes + readIndex;
        for (int c = 0; c < kChannels; ++c) {
            out[kChannels * i + c] =
                FilterSample(taps, input + c * kPlaneStride, rounding, leftShift, rightShift);
        }
        phase += stepFraction;
        readIndex += stepWhole;
        if (phase >= phases) {
            phase -= phases;
            ++readIndex;
        }
    }
    m_phase = phase;
    m_readIndex = readIndex;
}

void RateConverter::Read(Sample* buffer, int frames) {
    if (frames <= 0) return;
    if (!Converts()) {
        std::fill_n(buffer, static_cast<size_t>(frames) * static_cast<size_t>(Channels()), 0);
        return;
    }
    if (Channels() == 1) {
        Produce<1>(buffer, frames);
    } else {
        Produce<2>(buffer, frames);
    }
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
