#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "audio/MemorySource.h"
#include "audio/Spectrum.h"
#include "audio/SpeedChanger.h"
#include "audio/WaveFile.h"
#include "support/RunProgram.h"
#include "support/TestFolder.h"

// What slow and fast play sound like: measured properties of the output, against the
// recording and against sox's tempo effect on the same input.
namespace {

using audio::Sample;
using testing_support::FirstChannel;
using testing_support::MemorySource;

constexpr const char* kSox = "/usr/bin/sox";

int SegmentFrames(int rate) {
    return std::clamp(rate / 80, 20, 2730);
}

std::vector<Sample> Play(const std::vector<Sample>& input, int rate, int channels, double speed,
                         int frames) {
    audio::SpeedChanger changer(MemorySource::Make(input, rate, channels), 0, speed, speed);
    return testing_support::ReadAll(changer, frames);
}

// A steady tone keeps its pitch at slow and fast play: the spectral peak of a second of
// output (after the first quarter second) lies within 0.5 % of the tone, at every rate and on
// both channels' behalf (the channels are alike, so the first one speaks for them).
TEST(SpeedSound, SteadyTonesKeepTheirPitch) {
    struct Format {
        int rate;
        int channels;
    };
    for (const Format f : {Format{8000, 1}, Format{11025, 1}, Format{22050, 1}, Format{44100, 2},
                           Format{48000, 2}}) {
        for (const double tone : {110.0, 440.0, 1000.0, 2500.0, 3700.0}) {
            if (tone > 0.45 * f.rate) continue;
            const auto input = testing_support::Sine(f.rate, tone, 0x40000, 4 * f.rate, f.channels);
            for (const double speed : {0.5, 1.5}) {
                SCOPED_TRACE(testing::Message() << tone << " Hz at " << f.rate << " Hz x"
                                                << f.channels << ", speed " << speed);
                const auto output = FirstChannel(
                    Play(input, f.rate, f.channels, speed, f.rate * 5 / 4), f.channels);
                const std::vector<double> second(output.begin() + f.rate / 4, output.end());
                EXPECT_NEAR(testing_support::PeakFrequency(second, f.rate, 50), tone, 0.005 * tone);
            }
        }
    }
}

// Six seconds of a voice-like chord: three notes with eight harmonics each, gliding together
// by ±2 % five and a half times a second. The partials beat only at 220 Hz and above, so its
// energy holds no line below that of its own.
std::vector<Sample> VibratoChord(int rate, int channels) {
    const int frames = 6 * rate;
    std::vector<Sample> out(static_cast<size_t>(frames) * channels);
    double phase = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        phase += 2 * std::numbers::pi * 220.0 *
                 (1 + 0.02 * std::sin(2 * std::numbers::pi * 5.5 * t)) / rate;
        double v = 0;
        for (const int note : {3, 4, 5}) {
            for (int h = 1; h <= 8; ++h) {
                if (note * h * 220 * 1.03 < rate / 2.0) v += std::sin(phase * note * h + note) / h;
            }
        }
        const auto s = static_cast<Sample>(std::lround(v * 0x7FFF0 / 6.0 / 16) * 16);
        for (int c = 0; c < channels; ++c) out[static_cast<size_t>(i) * channels + c] = s;
    }
    return out;
}

std::vector<Sample> SoxTempo(const std::vector<Sample>& input, int rate, int channels,
                             double speed) {
    testing_support::TestFolder folder;
    {
        auto sink = audio::CreateWaveSink(folder.Path("in.wav"), rate, 0, 16, channels);
        const int frames = static_cast<int>(input.size()) / channels;
        for (int done = 0; done < frames;) {
            const int n = std::min(4096, frames - done);
            sink->Write(input.data() + static_cast<size_t>(done) * channels, n);
            done += n;
        }
        if (!sink->Finish()) return {};
    }
    if (testing_support::RunProgram({kSox, folder.Path("in.wav"), folder.Path("out.wav"), "tempo",
                                     std::to_string(speed)}) != 0) {
        return {};
    }
    auto source = audio::OpenWaveSource(folder.Path("out.wav"));
    if (!source->IsValid()) return {};
    return testing_support::ReadAll(*source, source->GetLength());
}

// The strongest line of the output's energy within a hertz of `rate`: how much the level
// swings at that rate (0 for a steady level, 0.5 for a full raised-cosine swing).
double LineNear(const std::vector<double>& signal, int sampleRate, double rate) {
    const testing_support::EnergySpectrum spectrum(signal, sampleRate);
    return spectrum.Strongest(rate - 1, rate + 1);
}

// Each crossfade blends the stretch fading out with the new one; where they do not line up
// the sound dips once a segment, heard as a warble at the segment rate (80 Hz here, 0.14 of
// full swing without alignment). On the vibrato chord that dip is no deeper than sox's
// tempo effect gives at its own segment rate (82-ms segments overlapping by 12 ms: a line at
// 1 ÷ 70 ms), at slow and fast play and at the common rates. The first and last fifth of a
// second are left out of both.
TEST(SpeedSound, VibratoChordWarblesNoMoreThanSoxTempo) {
    if (::access(kSox, X_OK) != 0) GTEST_SKIP() << kSox << " is not installed";
    constexpr double kSoxSegmentRate = 1 / 0.070;
    struct Format {
        int rate;
        int channels;
    };
    for (const Format f : {Format{8000, 1}, Format{16000, 1}, Format{22050, 1}, Format{44100, 2}}) {
        const std::vector<Sample> input = VibratoChord(f.rate, f.channels);
        for (const double speed : {0.5, 1.5}) {
            SCOPED_TRACE(testing::Message()
                         << f.rate << " Hz x" << f.channels << ", speed " << speed);
            const int frames = static_cast<int>(input.size() / f.channels / speed);
            const std::vector<Sample> ours = Play(input, f.rate, f.channels, speed, frames);
            const std::vector<Sample> sox = SoxTempo(input, f.rate, f.channels, speed);
            ASSERT_GT(sox.size(), static_cast<size_t>(f.rate * f.channels));
            const auto trimmed = [&](const std::vector<Sample>& samples) {
                const std::vector<double> channel = FirstChannel(samples, f.channels);
                return std::vector<double>(channel.begin() + f.rate / 5,
                                           channel.end() - f.rate / 5);
            };
            const double ourSegmentRate = static_cast<double>(f.rate) / SegmentFrames(f.rate);
            const double oursLine = LineNear(trimmed(ours), f.rate, ourSegmentRate);
            const double soxLine = LineNear(trimmed(sox), f.rate, kSoxSegmentRate);
            EXPECT_LE(oursLine, soxLine);
            // And far below the unaligned overlap-add's swing.
            EXPECT_LT(oursLine, 0.02);
        }
    }
}

}  // namespace
