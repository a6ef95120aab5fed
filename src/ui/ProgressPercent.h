#pragma once

// Progress fractions (0 … 1) as the percentages progress bars show (0 … 100; values outside
// are limited).
namespace ui {

// Rounded to the nearest percent: 0.25 → 25, 0.004 → 0, 0.005 → 1, 1.0 → 100.
int RoundedPercent(double fraction);
// Cut down to the percent: 0.5 → 50, 0.999 → 99. Used where a bar must not look finished
// before the work is.
int TruncatedPercent(double fraction);

}  // namespace ui
