/*
 * Requantizes one granule and channel band by band. Each band's exponent, in quarter powers of
 * two, comes from the global gain, its scalefactor (plus the pretab for long bands when preflag is
 * set) and, for short windows, the subblock gain. Each value's magnitude comes from a table of
 * |v|^(4/3).
 */
#include "audio/mp3/Requantize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

namespace audio::mp3 {

namespace {

// The largest magnitude a value can have: 15 plus 13 escape bits.
constexpr int kMaxValue = 15 + 8191;

// Built once on the first call and shared by every later call.
const std::array<float, kMaxValue + 1>& PowerTable() {
    static const auto table = [] {
        std::array<float, kMaxValue + 1> t{};
        for (int i = 0; i <= kMaxValue; ++i) t[i] = static_cast<float>(std::pow(i, 4.0 / 3.0));
        return t;
    }();
    return table;
}

// 2^(quarters ÷ 4).
float QuarterPower(int quarters) {
    return static_cast<float>(std::exp2(quarters * 0.25));
}

}  // namespace

void Requantize(const GranuleInfo& g, const BandLayout& layout, const Scalefactors& scalefactors,
                const int* values, int nonzero, float* lines) {
    const auto& power = PowerTable();
    const int scaleShift = g.scalefacScale ? 4 : 2;  // quarters per scalefactor step
    // Example: global gain 210, scalefactor 3, no scalefac_scale: quarters = 0 − 2·3 = −6, a gain
    // of 2^−1.5 ≈ 0.354.
    const int base = g.globalGain - 210;
    for (int b = 0; b < layout.count; ++b) {
        const Band& band = layout.bands[b];
        const int end = band.start + band.width;
        if (band.start >= nonzero) break;
        int quarters = base;
        if (band.window < 0) {
            // The last long band has no scalefactor of its own.
            const int factor = band.sfb < 21 ? scalefactors.longBands[band.sfb] +
                                                   (g.preflag ? kPretab[band.sfb] : 0)
                                             : 0;
            quarters -= scaleShift * factor;
        } else {
            const int factor = band.sfb < 12 ? scalefactors.shortBands[band.sfb][band.window] : 0;
            quarters -= 8 * g.subblockGain[band.window] + scaleShift * factor;
        }
        const float gain = QuarterPower(quarters);
        for (int i = band.start; i < end; ++i) {
            const int v = values[i];
            // Magnitudes beyond the table take its last entry.
            const float magnitude = power[static_cast<size_t>(std::min(std::abs(v), kMaxValue))];
            lines[i] = (v < 0 ? -magnitude : magnitude) * gain;
        }
    }
    const int from = std::clamp(nonzero, 0, 576);
    // Bands end on even lines, the values of the last may reach past `nonzero`.
    int cleared = from;
    for (int b = 0; b < layout.count; ++b) {
        const Band& band = layout.bands[b];
        if (band.start < from) cleared = std::max(cleared, band.start + band.width);
    }
    std::fill(lines + cleared, lines + 576, 0.0f);
}

}  // namespace audio::mp3
