#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include "audio/AudioSource.h"

namespace tool {

// A whole text as a number of type T (integer or floating point); nothing when any of it is
// not part of the number.
template <typename T>
std::optional<T> ParseNumber(std::string_view text) {
    T value{};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Copies a source into a new PCM WAV file of the given format through the converters, and
// returns the exit status, with a message when the file cannot be written.
int WriteWave(const audio::AudioSourcePtr& source, const std::string& path, uint32_t rate,
              int channels, int bits);

}  // namespace tool
