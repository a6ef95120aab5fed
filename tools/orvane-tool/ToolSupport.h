#pragma once

#include <charconv>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "audio/AudioSink.h"
#include "audio/AudioSource.h"
#include "audio/StreamCopy.h"
#include "audio/WaveFormat.h"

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

// Fills a PCM WAV file of the given format with what `fill` writes into its sink, and returns
// the exit status, with a message naming the reason when the file cannot be made. The file
// appears under `path` only when whole (see OutputFile).
int WriteWave(const std::string& path, uint32_t rate, int channels, int bits,
              const std::function<audio::CopyResult(const audio::AudioSinkPtr& sink)>& fill);

// Copies a source into a new PCM WAV file of the given format through the converters.
int WriteWave(const audio::AudioSourcePtr& source, const std::string& path, uint32_t rate,
              int channels, int bits);

// Copies a source through the converters into a new WAV file in `format`, compressed or not.
int WriteWaveInFormat(const audio::AudioSourcePtr& source, const std::string& path,
                      const audio::WaveFormat& format);

// Opens a WAV or MP3 file (by its name, as Load does) to read from; nullptr, after saying why
// on standard error, when it cannot be read or its format cannot be decoded here (naming the
// format and the reason).
audio::AudioSourcePtr OpenReadableAudio(const std::string& path);

}  // namespace tool
