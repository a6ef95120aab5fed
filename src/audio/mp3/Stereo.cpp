#include "audio/mp3/Stereo.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace audio::mp3 {

namespace {

constexpr float kInverseSqrt2 = static_cast<float>(1.0 / std::numbers::sqrt2);

void MidSide(float* left, float* right, int begin, int end) {
    for (int i = begin; i < end; ++i) {
        const float mid = left[i];
        const float side = right[i];
        left[i] = (mid + side) * kInverseSqrt2;
        right[i] = (mid - side) * kInverseSqrt2;
    }
}

// The factors of the left and right channel for an intensity position.
struct Split {
    float left;
    float right;
};

Split IntensitySplit(const FrameHeader& header, bool scale, int position) {
    if (header.IsMpeg1()) {
        // Positions 0 … 6 pan by tan(position × 15°).
        if (position == 6) return {1.0f, 0.0f};
        const double ratio = std::tan(position * std::numbers::pi / 12);
        return {static_cast<float>(ratio / (1 + ratio)), static_cast<float>(1 / (1 + ratio))};
    }
    // Lower sample rates: each step lowers one side by 2^(−1/4) or 2^(−1/2).
    const double step = scale ? std::numbers::sqrt2 / 2 : std::exp2(-0.25);
    if (position == 0) return {1.0f, 1.0f};
    if (position % 2 == 1) return {static_cast<float>(std::pow(step, (position + 1) / 2)), 1.0f};
    return {1.0f, static_cast<float>(std::pow(step, position / 2))};
}

bool AllZero(const float* lines, int begin, int end) {
    for (int i = begin; i < end; ++i) {
        if (lines[i] != 0.0f) return false;
    }
    return true;
}

// For each band of the right channel: whether it lies above the channel's last non-zero value
// (of its window, for short bands).
void FindSilentTop(const BandLayout& layout, const float* right, bool* silent) {
    // Short windows are looked at each on its own; long bands only count as silent when every
    // short band above them is too (mixed blocks).
    bool above[3] = {true, true, true};
    bool longAbove = true;
    for (int b = layout.count - 1; b >= 0; --b) {
        const Band& band = layout.bands[b];
        const bool zero = AllZero(right, band.start, band.start + band.width);
        if (band.window >= 0) {
            above[band.window] = above[band.window] && zero;
            silent[b] = above[band.window];
            longAbove = longAbove && above[band.window];
        } else {
            longAbove = longAbove && zero;
            silent[b] = longAbove;
        }
    }
}

}  // namespace

void JointStereo(const FrameHeader& header, const BandLayout& rightLayout,
                 const Scalefactors& rightScalefactors, float* left, float* right, int nonzero[2]) {
    const int used = std::max(nonzero[0], nonzero[1]);
    if (!header.UsesIntensity()) {
        if (header.UsesMidSide()) MidSide(left, right, 0, used);
        nonzero[0] = nonzero[1] = used;
        return;
    }
    bool silent[39] = {};
    FindSilentTop(rightLayout, right, silent);
    const bool midSide = header.UsesMidSide();
    for (int b = 0; b < rightLayout.count; ++b) {
        const Band& band = rightLayout.bands[b];
        const int begin = band.start;
        const int end = band.start + band.width;
        int position = -1;
        if (silent[b]) {
            const bool isLong = band.window < 0;
            const int value = isLong ? rightScalefactors.longBands[band.sfb]
                                     : rightScalefactors.shortBands[band.sfb][band.window];
            const int illegal = isLong ? rightScalefactors.longLimit[band.sfb]
                                       : rightScalefactors.shortLimit[band.sfb];
            const bool legal = header.IsMpeg1() ? value < 7 : value != illegal;
            if (legal) position = value;
        }
        if (position >= 0) {
            const Split split = IntensitySplit(header, rightScalefactors.intensityScale, position);
            for (int i = begin; i < end; ++i) {
                const float value = left[i];
                left[i] = value * split.left;
                right[i] = value * split.right;
            }
        } else if (midSide) {
            MidSide(left, right, begin, end);
        }
    }
    // Intensity bands copy the left channel's values into the right.
    nonzero[0] = nonzero[1] = std::max(used, nonzero[0]);
}

}  // namespace audio::mp3
