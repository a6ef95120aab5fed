#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "audio/AudioSource.h"

namespace testing_support {

// Channel 0 of interleaved samples, as doubles.
inline std::vector<double> FirstChannel(const std::vector<audio::Sample>& samples, int channels) {
    std::vector<double> out;
    out.reserve(samples.size() / channels);
    for (size_t i = 0; i < samples.size(); i += channels) out.push_back(samples[i]);
    return out;
}

// In-place radix-2 discrete Fourier transform; the size must be a power of two.
inline void Fft(std::vector<std::complex<double>>& values) {
    const size_t n = values.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(values[i], values[j]);
    }
    for (size_t length = 2; length <= n; length <<= 1) {
        const std::complex<double> turn = std::polar(1.0, -2 * std::numbers::pi / length);
        for (size_t first = 0; first < n; first += length) {
            std::complex<double> w = 1;
            for (size_t k = 0; k < length / 2; ++k, w *= turn) {
                const std::complex<double> a = values[first + k];
                const std::complex<double> b = values[first + k + length / 2] * w;
                values[first + k] = a + b;
                values[first + k + length / 2] = a - b;
            }
        }
    }
}

// Frequency in Hz of the strongest component of `signal` above `lowest` Hz: Hann window, zero
// padding to four times the length or more, and the peak placed between bins by a parabola
// through the logarithms of the three largest magnitudes (a few hundredths of a bin off at
// most for a Hann window).
inline double PeakFrequency(const std::vector<double>& signal, double sampleRate, double lowest) {
    size_t size = 1;
    while (size < 4 * signal.size()) size <<= 1;
    std::vector<std::complex<double>> spectrum(size);
    for (size_t i = 0; i < signal.size(); ++i) {
        const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / signal.size());
        spectrum[i] = signal[i] * hann;
    }
    Fft(spectrum);
    const double binWidth = sampleRate / size;
    const size_t first = std::max<size_t>(1, static_cast<size_t>(lowest / binWidth));
    size_t peak = first;
    for (size_t bin = first; bin < size / 2 - 1; ++bin) {
        if (std::abs(spectrum[bin]) > std::abs(spectrum[peak])) peak = bin;
    }
    const double left = std::log(std::abs(spectrum[peak - 1]) + 1e-300);
    const double middle = std::log(std::abs(spectrum[peak]) + 1e-300);
    const double right = std::log(std::abs(spectrum[peak + 1]) + 1e-300);
    const double shift = 0.5 * (left - right) / (left - 2 * middle + right);
    return (static_cast<double>(peak) + shift) * binWidth;
}

// How strongly the signal's energy rises and falls at `frequency` Hz: the magnitude of the
// squared signal's component at that frequency relative to its mean, both under a Hann window
// (0 for a steady level; 0.5 for a level that swings fully with a raised cosine).
inline double EnergyModulation(const std::vector<double>& signal, double sampleRate,
                               double frequency) {
    std::complex<double> component = 0;
    double mean = 0;
    const std::complex<double> turn =
        std::polar(1.0, -2 * std::numbers::pi * frequency / sampleRate);
    std::complex<double> rotor = 1;
    for (size_t i = 0; i < signal.size(); ++i, rotor *= turn) {
        const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / signal.size());
        const double energy = signal[i] * signal[i] * hann;
        component += energy * rotor;
        mean += energy;
    }
    return mean > 0 ? std::abs(component) / mean : 0;
}

// The spectrum of the signal's energy (its square) under a Hann window, relative to the mean
// energy: element k is the strength of the energy's rise and fall at k × binHertz Hz (0 for a
// steady level, 0.5 for a level that swings fully with a raised cosine).
struct EnergySpectrum {
    std::vector<double> strength;
    double binHertz = 0;

    EnergySpectrum(const std::vector<double>& signal, double sampleRate) {
        size_t size = 1;
        while (size < 2 * signal.size()) size <<= 1;
        std::vector<std::complex<double>> values(size);
        double mean = 0;
        for (size_t i = 0; i < signal.size(); ++i) {
            const double hann = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * i / signal.size());
            values[i] = signal[i] * signal[i] * hann;
            mean += values[i].real();
        }
        Fft(values);
        binHertz = sampleRate / size;
        strength.resize(size / 2);
        for (size_t k = 0; k < size / 2; ++k)
            strength[k] = mean > 0 ? std::abs(values[k]) / mean : 0;
    }

    // The strongest line from `low` to `high` Hz, and where it is.
    double Strongest(double low, double high, double* where = nullptr) const {
        double best = 0;
        for (size_t k = static_cast<size_t>(low / binHertz); k * binHertz <= high; ++k) {
            if (strength[k] > best) {
                best = strength[k];
                if (where) *where = k * binHertz;
            }
        }
        return best;
    }
};

}  // namespace testing_support
