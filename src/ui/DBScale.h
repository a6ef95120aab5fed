#pragma once

// The geometry of the dB controls: −36 dB at the left edge, +12 dB at the right edge, 0 dB at
// three quarters of the width. Pixel positions are integers as the controls draw them.
namespace ui {

inline constexpr int kScaleMinimumDb = -36;
inline constexpr int kScaleMaximumDb = 12;
inline constexpr int kScaleSpanDb = kScaleMaximumDb - kScaleMinimumDb;  // 48

// --- dB edit slider: starts at x0 and is `width` pixels wide (at least 1 is used) ---
// x0 + (value − minimum) × width ÷ range, range = maximum − minimum (at least 1).
int SliderPosition(int value, int minimum, int maximum, int x0, int width);
// The position of 0 dB: x0 − minimum × width ÷ range.
int SliderZeroPosition(int minimum, int maximum, int x0, int width);
// The value under pointer x (relative to the control, whose edit box takes the first
// `editWidth` pixels): minimum + min(max(x − editWidth, 0), width) × range ÷ width.
int SliderValueFromX(int x, int editWidth, int minimum, int maximum, int width);
// The left edge of the 3-pixel thumb: one pixel left of the position, moved left so that it
// ends 3 pixels inside `right` (the slider's exclusive right edge) when needed.
int SliderThumbLeft(int position, int right);

// --- Level meter ---
// The x of `level` dB on a meter `width` pixels wide: (level + 36) × width ÷ 48.
int MeterLevelX(int level, int width);
// The first row of channel `channel`'s band out of `channels` on a meter `height` high.
int MeterBandTop(int channel, int channels, int height);

}  // namespace ui
