#include "ui/DBScale.h"

#include <algorithm>

namespace ui {
namespace {

int Range(int minimum, int maximum) {
    return std::max(1, maximum - minimum);
}

}  // namespace

int SliderPosition(int value, int minimum, int maximum, int x0, int width) {
    return x0 + (value - minimum) * width / Range(minimum, maximum);
}

int SliderZeroPosition(int minimum, int maximum, int x0, int width) {
    return x0 - minimum * width / Range(minimum, maximum);
}

int SliderValueFromX(int x, int editWidth, int minimum, int maximum, int width) {
    const int usable = std::max(1, width);
    const int offset = std::min(std::max(x - editWidth, 0), usable);
    return minimum + offset * Range(minimum, maximum) / usable;
}

int SliderThumbLeft(int position, int right) {
    return std::min(position - 1, right - 6);
}

int MeterLevelX(int level, int width) {
    return (level - kScaleMinimumDb) * width / kScaleSpanDb;
}

int MeterBandTop(int channel, int channels, int height) {
    return channels > 0 ? channel * height / channels : 0;
}

}  // namespace ui
