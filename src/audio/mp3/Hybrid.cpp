#include "audio/mp3/Hybrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace audio::mp3 {

namespace {

struct HybridTables {
    // DCT-IV of 18 points: dct[n][k] = cos(π ÷ 18 × (n + ½)(k + ½)), rows padded with zeros
    // to 20 so that they go in whole vectors.
    float dct18[18][20];
    // 12-point IMDCT of a short window: imdct6[k][i] = cos(π ÷ 24 × (2i + 7)(2k + 1)).
    float imdct6[6][12];
    // Windows of the 36 outputs of long blocks by block type, and of a short window.
    float longWindows[4][36];
    float shortWindow[12];
    // Aliasing reduction butterflies.
    float cs[8];
    float ca[8];

    HybridTables() {
        const double pi = std::numbers::pi;
        for (int n = 0; n < 18; ++n) {
            for (int k = 0; k < 20; ++k) {
                dct18[n][k] =
                    k < 18 ? static_cast<float>(std::cos(pi / 18 * (n + 0.5) * (k + 0.5))) : 0.0f;
            }
        }
        for (int k = 0; k < 6; ++k) {
            for (int i = 0; i < 12; ++i) {
                imdct6[k][i] = static_cast<float>(std::cos(pi / 24 * (2 * i + 7) * (2 * k + 1)));
            }
        }
        for (int i = 0; i < 36; ++i) {
            const auto longSine = static_cast<float>(std::sin(pi / 36 * (i + 0.5)));
            longWindows[kNormalBlock][i] = longSine;
            longWindows[kShortBlocks][i] = longSine;  // mixed blocks' long subbands
            float start = 0, stop = 0;
            if (i < 18) {
                start = longSine;
            } else if (i < 24) {
                start = 1;
            } else if (i < 30) {
                start = static_cast<float>(std::sin(pi / 12 * (i - 18 + 0.5)));
            }
            if (i >= 18) {
                stop = longSine;
            } else if (i >= 12) {
                stop = 1;
            } else if (i >= 6) {
                stop = static_cast<float>(std::sin(pi / 12 * (i - 6 + 0.5)));
            }
            longWindows[kStartBlock][i] = start;
            longWindows[kStopBlock][i] = stop;
        }
        for (int i = 0; i < 12; ++i)
            shortWindow[i] = static_cast<float>(std::sin(pi / 12 * (i + 0.5)));
        constexpr double kCoefficients[8] = {-0.6,   -0.535, -0.33,   -0.185,
                                             -0.095, -0.041, -0.0142, -0.0037};
        for (int i = 0; i < 8; ++i) {
            const double root = std::sqrt(1 + kCoefficients[i] * kCoefficients[i]);
            cs[i] = static_cast<float>(1 / root);
            ca[i] = static_cast<float>(kCoefficients[i] / root);
        }
    }
};

const HybridTables& Tables() {
    static const HybridTables tables;
    return tables;
}

// Short windows from bitstream order (band, window, line) into subband order: subband sb's
// window w holds lines sb × 18 + w × 6 … + 5.
void ReorderShort(const BandTable& table, const BandLayout& layout, float* lines) {
    float reordered[576];
    const int first = layout.longLines;
    std::fill(reordered + first, reordered + 576, 0.0f);
    for (int b = 0; b < layout.count; ++b) {
        const Band& band = layout.bands[b];
        if (band.window < 0) continue;
        for (int k = 0; k < band.width; ++k) {
            const int frequency = table.shortBounds[band.sfb] + k;
            const int target = frequency / 6 * 18 + band.window * 6 + frequency % 6;
            if (target >= first && target < 576) reordered[target] = lines[band.start + k];
        }
    }
    std::copy(reordered + first, reordered + 576, lines + first);
}

void ReduceAliasing(const HybridTables& t, float* lines, int boundaries) {
    for (int sb = 1; sb <= boundaries; ++sb) {
        float* upper = lines + 18 * sb;
        for (int i = 0; i < 8; ++i) {
            const float a = upper[-1 - i];
            const float b = upper[i];
            upper[-1 - i] = a * t.cs[i] - b * t.ca[i];
            upper[i] = b * t.cs[i] + a * t.ca[i];
        }
    }
}

// 36-point IMDCT of one long subband through an 18-point DCT-IV, whose outputs make up the
// 36 by symmetry: out[i] = y[i + 9] for i < 9, −y[26 − i] for i < 27, −y[i − 27] after.
void LongBlock(const HybridTables& t, const float* in, const float* window, float* overlap,
               float* out) {
    float y[20] = {};
    for (int n = 0; n < 18; ++n) {
        const float x = in[n];
        for (int k = 0; k < 20; ++k) y[k] += x * t.dct18[n][k];
    }
    for (int i = 0; i < 9; ++i) out[i] = overlap[i] + y[i + 9] * window[i];
    for (int i = 9; i < 18; ++i) out[i] = overlap[i] - y[26 - i] * window[i];
    for (int i = 18; i < 27; ++i) overlap[i - 18] = -y[26 - i] * window[i];
    for (int i = 27; i < 36; ++i) overlap[i - 18] = -y[i - 27] * window[i];
}

// Three 12-point IMDCTs of one short subband, windowed and placed at 6, 12 and 18 of the 36.
void ShortBlocks(const HybridTables& t, const float* in, float* overlap, float* out) {
    float z[36] = {};
    for (int w = 0; w < 3; ++w) {
        for (int i = 0; i < 12; ++i) {
            float sum = 0;
            for (int k = 0; k < 6; ++k) sum += in[w * 6 + k] * t.imdct6[k][i];
            z[6 + 6 * w + i] += sum * t.shortWindow[i];
        }
    }
    for (int i = 0; i < 18; ++i) out[i] = overlap[i] + z[i];
    for (int i = 0; i < 18; ++i) overlap[i] = z[18 + i];
}

}  // namespace

void HybridSynthesis(const GranuleInfo& g, const BandTable& table, const BandLayout& layout,
                     float* lines, int nonzero, HybridState& state, float slots[32][kSlotRow]) {
    const HybridTables& t = Tables();
    nonzero = std::clamp(nonzero, 0, 576);
    if (g.IsShort()) {
        ReorderShort(table, layout, lines);
        // Short windows reach every line of a band, whatever was non-zero before.
        nonzero = std::max(nonzero, 576);
        if (g.mixedBlock) ReduceAliasing(t, lines, 1);
    } else {
        // A butterfly changes lines within 8 of a boundary.
        const int boundaries = std::min(31, (nonzero + 7) / 18);
        ReduceAliasing(t, lines, boundaries);
        nonzero = std::min(576, nonzero + 8);
    }

    const int active = std::min(32, (nonzero + 17) / 18);
    float out[18];
    for (int sb = 0; sb < 32; ++sb) {
        float* overlap = state.overlap[sb];
        if (sb >= active) {
            std::memcpy(out, overlap, sizeof out);
            std::fill_n(overlap, 18, 0.0f);
        } else if (g.IsShort() && (!g.mixedBlock || sb >= 2)) {
            ShortBlocks(t, lines + sb * 18, overlap, out);
        } else {
            LongBlock(t, lines + sb * 18, t.longWindows[g.blockType & 3], overlap, out);
        }
        // Odd subbands come out of the analysis with every other sample negated.
        const float sign = (sb & 1) ? -1.0f : 1.0f;
        for (int i = 0; i < 18; ++i) slots[sb][i] = (i & 1) ? out[i] * sign : out[i];
    }
}

}  // namespace audio::mp3
