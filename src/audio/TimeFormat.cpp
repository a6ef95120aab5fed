#include "audio/TimeFormat.h"

#include <algorithm>
#include <cstdio>

namespace audio {

int FormatTicksShort(int64_t ticks, std::span<char> text) {
    // The magnitude is taken unsigned so that the most negative value has one too.
    const uint64_t magnitude =
        ticks < 0 ? 0 - static_cast<uint64_t>(ticks) : static_cast<uint64_t>(ticks);
    const uint64_t rounded = magnitude + 500;  // to the nearest tenth of a second
    const unsigned long long hours = rounded / 36000000;
    const unsigned long long minutes = rounded / 600000 % 60;
    const unsigned long long seconds = rounded / 10000 % 60;
    const unsigned long long tenths = rounded % 10000 / 1000;

    char full[kShortTimeTextSize];
    const int length = std::snprintf(full, sizeof full, "%c%llu:%.2llu:%.2llu.%llu",
                                     ticks < 0 ? '-' : ' ', hours, minutes, seconds, tenths);
    if (!text.empty()) {
        const size_t copied = std::min(text.size() - 1, static_cast<size_t>(length));
        std::copy_n(full, copied, text.data());
        text[copied] = '\0';
    }
    return length - 1;
}

std::string FormatTicksShort(int64_t ticks) {
    char text[kShortTimeTextSize];
    FormatTicksShort(ticks, text);
    return text;
}

}  // namespace audio
