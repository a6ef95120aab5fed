#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace testing_support {

// A deterministic stand-in for recorded speech, for codec tests and benchmarks: syllables of
// a gliding glottal pulse train or of noise, shaped by three moving formant resonators, with
// short gaps and longer pauses between phrases and a little background noise. Peaks stay
// near −8 dBFS. Interleaved 16-bit samples; a second channel is the first one delayed and
// darker, as a second microphone would hear it.
inline std::vector<int16_t> SpeechLike(int64_t frames, int rate, int channels = 1,
                                       uint32_t seed = 1) {
    uint64_t state = seed * 0x9E3779B97F4A7C15ULL + 1;
    auto random = [&state]() {  // uniform in [0, 1)
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state >> 11) / 9007199254740992.0;
    };
    struct Resonator {
        double y1 = 0, y2 = 0;
        double Run(double x, double frequency, double bandwidth, int sampleRate) {
            const double r = std::exp(-std::numbers::pi * bandwidth / sampleRate);
            const double a1 = 2 * r * std::cos(2 * std::numbers::pi * frequency / sampleRate);
            const double y = (1 - r) * x + a1 * y1 - r * r * y2;
            y2 = y1;
            y1 = y;
            return y;
        }
    };
    Resonator formants[3];
    std::vector<double> mono(static_cast<size_t>(frames));
    int64_t segmentLeft = 0;
    bool voiced = true, sounding = false;
    double f0 = 140, f0Target = 140, phase = 0, envelope = 0;
    double f[3] = {500, 1500, 2500}, target[3] = {500, 1500, 2500};
    const double nyquistRoom = rate / 2.0 - 300;
    for (int64_t i = 0; i < frames; ++i) {
        if (segmentLeft-- <= 0) {
            sounding = !sounding || random() < 0.15;  // now and then a syllable follows at once
            const bool pause = !sounding && random() < 0.12;
            const double seconds = sounding ? 0.12 + 0.2 * random()
                                   : pause  ? 0.5 + 0.6 * random()
                                            : 0.04 + 0.1 * random();
            segmentLeft = static_cast<int64_t>(seconds * rate);
            voiced = random() < 0.8;
            f0Target = 90 + 140 * random();
            target[0] = 300 + 500 * random();
            target[1] = 900 + 1400 * random();
            target[2] = 2300 + 700 * random();
        }
        const double glide = 20.0 / rate;
        f0 += (f0Target - f0) * glide;
        for (int k = 0; k < 3; ++k) f[k] += (target[k] - f[k]) * glide;
        envelope += ((sounding ? 1.0 : 0.0) - envelope) * (60.0 / rate);

        double excitation = (random() - 0.5) * 0.3;
        if (voiced) {
            phase += f0 / rate;
            excitation = phase >= 1 ? 40.0 : 0.0;
            if (phase >= 1) phase -= 1;
        }
        double y = excitation;
        for (int k = 0; k < 3; ++k) {
            y = formants[k].Run(y, std::min(f[k], nyquistRoom), 80 + 40 * k, rate);
        }
        mono[static_cast<size_t>(i)] = y * envelope + (random() - 0.5) * 0.002;
    }
    double peak = 1e-9;
    for (double v : mono) peak = std::max(peak, std::abs(v));
    const double scale = 13000 / peak;
    std::vector<int16_t> samples(static_cast<size_t>(frames * channels));
    const int64_t delay = rate / 1000;
    double darker = 0;
    for (int64_t i = 0; i < frames; ++i) {
        const double v = mono[static_cast<size_t>(i)] * scale;
        samples[static_cast<size_t>(i * channels)] = static_cast<int16_t>(std::lround(v));
        if (channels > 1) {
            const double late = i >= delay ? mono[static_cast<size_t>(i - delay)] * scale : 0;
            darker += (late - darker) * 0.5;
            samples[static_cast<size_t>(i * channels + 1)] =
                static_cast<int16_t>(std::lround(darker * 0.8));
        }
    }
    return samples;
}

}  // namespace testing_support
