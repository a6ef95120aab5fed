#pragma once

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "audio/WaveFile.h"
#include "support/RunProgram.h"

// MP3 files for tests, made by lame from a signal of our own, and mpg123's decodes of them.
namespace mp3_files {

inline constexpr const char* kLame = "/usr/bin/lame";
inline constexpr const char* kMpg123 = "/usr/bin/mpg123";

inline bool HaveTools() {
    return ::access(kLame, X_OK) == 0 && ::access(kMpg123, X_OK) == 0;
}

// A signal that keeps every part of the coder busy: a rising sweep, a steady partial, noise
// and a click train under a changing level. The second channel shares most of it (so that
// mid/side stereo pays) but not all. The clicks come four times a second, or every
// `clickSpacing` frames where that is given (below a granule's 576 the encoder switches to short
// blocks nearly throughout).
inline std::vector<audio::Sample> TestSignal(int rate, int channels, double seconds,
                                             int clickSpacing = 0) {
    if (clickSpacing <= 0) clickSpacing = rate / 4;
    std::mt19937 generator(3);
    std::normal_distribution<double> noise(0.0, 1.0);
    const int frames = static_cast<int>(seconds * rate);
    std::vector<audio::Sample> samples(static_cast<size_t>(frames) * channels);
    double sweep = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        sweep += 2 * std::numbers::pi * (100 + 0.4 * rate * t / seconds) / rate;
        const double level = 0.25 + 0.2 * std::sin(2 * std::numbers::pi * 1.5 * t);
        const double click = (i % clickSpacing) < 3 ? 0.6 : 0.0;
        const double common =
            level * (0.5 * std::sin(sweep) + 0.2 * std::sin(2 * std::numbers::pi * 330 * t) +
                     0.1 * noise(generator)) +
            click;
        for (int c = 0; c < channels; ++c) {
            const double own = c == 0 ? 0.0 : 0.15 * std::sin(2 * std::numbers::pi * 1234 * t);
            const double value = std::clamp(common + own, -1.0, 1.0);
            samples[static_cast<size_t>(i) * channels + c] =
                static_cast<audio::Sample>(std::lround(value * 32767)) * 16;
        }
    }
    return samples;
}

inline bool WriteWave(const std::string& path, int rate, int channels,
                      const std::vector<audio::Sample>& samples) {
    auto sink = audio::CreateWaveSink(path, rate, 0, 16, channels);
    const int frames = static_cast<int>(samples.size() / static_cast<size_t>(channels));
    for (int done = 0; done < frames;) {
        const int n = std::min(4096, frames - done);
        sink->Write(samples.data() + static_cast<size_t>(done) * channels, n);
        done += n;
    }
    return sink->Finish();
}

// Encodes `wav` into `mp3` with lame and the given options; true when lame succeeded.
inline bool Encode(const std::string& wav, const std::string& mp3,
                   const std::vector<std::string>& options) {
    std::vector<std::string> args{kLame, "--quiet"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(wav);
    args.push_back(mp3);
    return testing_support::RunProgram(args) == 0;
}

// mpg123's floating-point decode (full scale 1), interleaved; `gapless` drops the encoder's
// delay and padding as a LAME tag states them. Empty when mpg123 failed.
inline std::vector<float> Mpg123Decode(const std::string& path, bool gapless) {
    std::string raw;
    const int status = testing_support::RunProgram(
        {kMpg123, "-q", gapless ? "--gapless" : "--no-gapless", "-e", "f32", "-s", path}, &raw);
    if (status != 0) return {};
    std::vector<float> out(raw.size() / sizeof(float));
    std::memcpy(out.data(), raw.data(), out.size() * sizeof(float));
    return out;
}

}  // namespace mp3_files
