#include "audio/mp3/Synthesis.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "audio/CpuDispatch.h"

namespace audio::mp3 {

namespace {

// The standard's synthesis window in units of 2^−16, for i = 0 … 256; the rest follows by
// symmetry (see Window).
constexpr int kWindowHalf[257] = {
    0,     -1,    -1,    -1,    -1,    -1,    -1,    -2,    -2,    -2,    -2,    -3,    -3,
    -4,    -4,    -5,    -5,    -6,    -7,    -7,    -8,    -9,    -10,   -11,   -13,   -14,
    -16,   -17,   -19,   -21,   -24,   -26,   -29,   -31,   -35,   -38,   -41,   -45,   -49,
    -53,   -58,   -63,   -68,   -73,   -79,   -85,   -91,   -97,   -104,  -111,  -117,  -125,
    -132,  -139,  -147,  -154,  -161,  -169,  -176,  -183,  -190,  -196,  -202,  -208,  -213,
    -218,  -222,  -225,  -227,  -228,  -228,  -227,  -224,  -221,  -215,  -208,  -200,  -189,
    -177,  -163,  -146,  -127,  -106,  -83,   -57,   -29,   2,     36,    72,    111,   153,
    197,   244,   294,   347,   401,   459,   519,   581,   645,   711,   779,   848,   919,
    991,   1064,  1137,  1210,  1283,  1356,  1428,  1498,  1567,  1634,  1698,  1759,  1817,
    1870,  1919,  1962,  2001,  2032,  2057,  2075,  2085,  2087,  2080,  2063,  2037,  2000,
    1952,  1893,  1822,  1739,  1644,  1535,  1414,  1280,  1131,  970,   794,   605,   402,
    185,   -45,   -288,  -545,  -814,  -1095, -1388, -1692, -2006, -2330, -2663, -3004, -3351,
    -3705, -4063, -4425, -4788, -5153, -5517, -5879, -6237, -6589, -6935, -7271, -7597, -7910,
    -8209, -8491, -8755, -8998, -9219, -9416, -9585, -9727, -9838, -9916, -9959, -9966, -9935,
    -9863, -9750, -9592, -9389, -9139, -8840, -8492, -8092, -7640, -7134, -6574, -5959, -5288,
    -4561, -3776, -2935, -2037, -1082, -70,   998,   2122,  3300,  4533,  5818,  7154,  8540,
    9975,  11455, 12980, 14548, 16155, 17799, 19478, 21189, 22929, 24694, 26482, 28289, 30112,
    31947, 33791, 35640, 37489, 39336, 41176, 43006, 44821, 46617, 48390, 50137, 51853, 53534,
    55178, 56778, 58333, 59838, 61289, 62684, 64019, 65290, 66494, 67629, 68692, 69679, 70590,
    71420, 72169, 72835, 73415, 73908, 74313, 74630, 74856, 74992, 75038};

struct SynthesisTables {
    // window[i] for i = 0 … 511.
    float window[512];
    // The butterflies of the DCT below, for sizes 32, 16, 8, 4 and 2 one after another:
    // 1 ÷ (2 cos(π(2n + 1) ÷ 2N)) for n < N ÷ 2.
    float halves[31];

    SynthesisTables() {
        for (int i = 0; i < 512; ++i) {
            const int half = i <= 256 ? i : 512 - i;
            // Every other block of 64 coefficients changes sign.
            const int sign = (i / 64) % 2 == 0 ? 1 : -1;
            window[i] = static_cast<float>(sign * kWindowHalf[half] / 65536.0);
        }
        int at = 0;
        for (int size = 32; size >= 2; size /= 2) {
            for (int n = 0; n < size / 2; ++n) {
                halves[at++] = static_cast<float>(
                    0.5 / std::cos(std::numbers::pi * (2 * n + 1) / (2.0 * size)));
            }
        }
    }
};

// Where the butterflies of size N start in SynthesisTables::halves.
constexpr int HalvesAt(int size) {
    return size == 32 ? 0 : HalvesAt(size * 2) + size;
}

// In place, the DCT-II of N points, of every slot of a granule at once: x[k][t] ← Σ x[n][t]
// cos(π(2n + 1)k ÷ 2N), by splitting it into the DCTs of the sums and of the scaled
// differences of mirrored halves (the even and the odd outputs): about N log N ÷ 2
// multiplications instead of N². Each step runs along a row of slots, in whole vectors.
template <int N>
ORVANE_ALWAYS_INLINE void Dct(float (*x)[kSlotRow], const float* halves) {
    if constexpr (N > 1) {
        float sums[N / 2][kSlotRow];
        float differences[N / 2][kSlotRow];
        const float* scale = halves + HalvesAt(N);
        for (int n = 0; n < N / 2; ++n) {
            for (int t = 0; t < kSlotRow; ++t) {
                sums[n][t] = x[n][t] + x[N - 1 - n][t];
                differences[n][t] = (x[n][t] - x[N - 1 - n][t]) * scale[n];
            }
        }
        Dct<N / 2>(sums, halves);
        Dct<N / 2>(differences, halves);
        for (int k = 0; k < N / 2; ++k) {
            for (int t = 0; t < kSlotRow; ++t) {
                x[2 * k][t] = sums[k][t];
                x[2 * k + 1][t] =
                    k + 1 < N / 2 ? differences[k][t] + differences[k + 1][t] : differences[k][t];
            }
        }
    }
}

const SynthesisTables& Tables() {
    static const SynthesisTables tables;
    return tables;
}

using Values = SynthesisFilter::Values;
constexpr int kHistory = SynthesisFilter::kHistory;

ORVANE_ALWAYS_INLINE void GranuleLoop(Values& values, const float subbands[32][kSlotRow],
                                      float* out, int stride) {
    const SynthesisTables& t = Tables();
    // Matrixing: V[i] = Σ cos((16 + i)(2k + 1)π ÷ 64) × S[k] for i = 0 … 63, which is the
    // DCT-II X of S read with symmetries: V[i] = X[i + 16] for i < 16, V[16] = 0,
    // V[i] = −X[48 − i] for i ≤ 48 (X[32] counting as 0), V[i] = −X[i − 48] after.
    float x[32][kSlotRow];
    for (int sb = 0; sb < 32; ++sb) {
        for (int s = 0; s < kGranuleSlots; ++s) x[sb][s] = subbands[sb][s];
        for (int s = kGranuleSlots; s < kSlotRow; ++s) x[sb][s] = 0;
    }
    Dct<32>(x, t.halves);
    auto copy = [&](int i, const float* from, float sign) {
        for (int s = 0; s < kSlotRow; ++s) values[i][kHistory + s] = sign * from[s];
    };
    for (int i = 0; i < 16; ++i) copy(i, x[i + 16], 1.0f);
    for (int s = 0; s < kSlotRow; ++s) values[16][kHistory + s] = 0;
    for (int i = 17; i <= 48; ++i) copy(i, x[(48 - i) & 31], -1.0f);
    for (int i = 49; i < 64; ++i) copy(i, x[i - 48], -1.0f);

    // Windowing: slot s takes the first 32 values of the slots s − 2i and the last 32 of the
    // slots s − 2i − 1 (i = 0 … 7), each against 32 coefficients of the window; for one output
    // sample j, that is a run along the row of slots of value j and of value 32 + j.
    for (int j = 0; j < 32; ++j) {
        float sums[kSlotRow] = {};
        for (int i = 0; i < 8; ++i) {
            const float* even = values[j] + kHistory - 2 * i;
            const float* odd = values[32 + j] + kHistory - 2 * i - 1;
            const float we = t.window[64 * i + j];
            const float wo = t.window[64 * i + 32 + j];
            for (int s = 0; s < kSlotRow; ++s) sums[s] += even[s] * we + odd[s] * wo;
        }
        for (int s = 0; s < kGranuleSlots; ++s) out[(32 * s + j) * stride] = sums[s];
    }
    // The last slots become the history of the next granule.
    for (int i = 0; i < 64; ++i) {
        for (int s = 0; s < kHistory; ++s) values[i][s] = values[i][kGranuleSlots + s];
    }
}

void GranulePortable(Values& values, const float subbands[32][kSlotRow], float* out, int stride) {
    GranuleLoop(values, subbands, out, stride);
}

ORVANE_TARGET_AVX2
void GranuleAvx2(Values& values, const float subbands[32][kSlotRow], float* out, int stride) {
    GranuleLoop(values, subbands, out, stride);
}

}  // namespace

SynthesisFilter::SynthesisFilter() : m_granule(PickCopy(&GranulePortable, &GranuleAvx2)) {}

void SynthesisFilter::Reset() {
    std::memset(m_values, 0, sizeof m_values);
}

void SynthesisFilter::Granule(const float subbands[32][kSlotRow], float* out, int stride) {
    m_granule(m_values, subbands, out, stride);
}

}  // namespace audio::mp3
