#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace audio {

// Room for the longest short form of any 64-bit tick value, with its terminating NUL.
inline constexpr size_t kShortTimeTextSize = 24;

// Writes the short display form of a position in ticks (1/10000 s): a sign character (blank
// for zero and positive values, "-" for negative ones) and then "H:MM:SS.t" of the magnitude
// rounded to the nearest tenth, halves away from zero. Hours have as many digits as needed.
// The text is NUL-terminated and cut to fit `text` (kShortTimeTextSize always fits). Returns
// the number of characters of the full form after the sign character.
int FormatTicksShort(int64_t ticks, std::span<char> text);

// The same form as a string.
std::string FormatTicksShort(int64_t ticks);

}  // namespace audio
