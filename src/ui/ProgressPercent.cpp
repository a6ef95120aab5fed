#include "ui/ProgressPercent.h"

#include <cmath>

namespace ui {
namespace {

int Limited(double percent) {
    if (!(percent > 0.0)) return 0;  // also NaN
    if (percent >= 100.0) return 100;
    return static_cast<int>(percent);
}

}  // namespace

int RoundedPercent(double fraction) {
    return Limited(std::round(fraction * 100.0));
}

int TruncatedPercent(double fraction) {
    return Limited(std::trunc(fraction * 100.0));
}

}  // namespace ui
