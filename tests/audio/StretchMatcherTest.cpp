#include "audio/StretchMatcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <numbers>
#include <random>
#include <vector>

#include "audio/CpuDispatch.h"
#include "audio/LoopCopies.h"

namespace {

using audio::Sample;
using audio::StretchMatcher;
using testing_support::LoopCopyChoice;

struct Format {
    int rate;
    int channels;
};

constexpr Format kFormats[] = {{8000, 1},  {11025, 1}, {22050, 2}, {44100, 2},
                               {48000, 1}, {16000, 3}, {44100, 4}, {1000, 1}};

int SegmentFrames(int rate) {
    return std::clamp(rate / 80, 20, 2730);
}

// Old and new stretches as BestOffset takes them.
struct Stretches {
    std::vector<Sample> old;
    std::vector<Sample> candidates;
};

// Noise that holds, at `copyAt` within the candidates, an exact copy of the old stretch: the
// match the search must find.
Stretches NoiseWithCopy(const StretchMatcher& matcher, int segment, int channels, int copyAt,
                        std::mt19937& random) {
    std::uniform_int_distribution<Sample> value(-0x7FFF0, 0x7FFF0);
    const int search = matcher.SearchFrames();
    Stretches s;
    s.old.resize(static_cast<size_t>(segment) * channels);
    s.candidates.resize(static_cast<size_t>(segment + 2 * search) * channels);
    for (Sample& v : s.old) v = value(random);
    for (Sample& v : s.candidates) v = value(random);
    std::copy(s.old.begin(), s.old.end(),
              s.candidates.begin() + static_cast<ptrdiff_t>(search + copyAt) * channels);
    return s;
}

// Wherever the candidates hold the old stretch's copy at a start the coarse stage compares
// (every CoarseStep() frames), the search finds it, even in white noise, which is alike nowhere
// else. (Between those starts the fine stage looks only around the coarse choice, which in
// white noise need not be near the copy; in sound with any continuity it is.)
TEST(StretchMatcher, FindsAnExactCopyAnywhereInReach) {
    std::mt19937 random(17);
    for (const Format& f : kFormats) {
        SCOPED_TRACE(testing::Message() << f.rate << " Hz x" << f.channels);
        const int segment = SegmentFrames(f.rate);
        StretchMatcher matcher(f.rate, segment, f.channels);
        const int search = matcher.SearchFrames();
        const int step = matcher.CoarseStep();
        // About half a segment each way, so that a period of the lowest voices is in reach.
        EXPECT_GE(search, segment / 3);
        EXPECT_LE(search, segment / 2);
        EXPECT_EQ(search % step, 0);
        for (const int steps : {-search / step, -search / step + 1, -3, -1, 0, 1, 2,
                                search / step - 1, search / step}) {
            const int copyAt = steps * step;
            if (std::abs(copyAt) > search) continue;
            const Stretches s = NoiseWithCopy(matcher, segment, f.channels, copyAt, random);
            EXPECT_EQ(matcher.BestOffset(s.old.data(), s.candidates.data()), copyAt);
        }
    }
}

// A steady tone continues in phase: the chosen start lies within a sample of a start where the
// tone has the old stretch's phase (the nearest whole start is within half a sample; the
// normalisation over a short window of a low tone may move the choice by one), where a start
// a period away would be as likely without the search. Silence keeps the specified start.
TEST(StretchMatcher, TonesStayInPhaseAndSilenceStaysInPlace) {
    for (const Format& f : kFormats) {
        const int segment = SegmentFrames(f.rate);
        StretchMatcher matcher(f.rate, segment, f.channels);
        const int search = matcher.SearchFrames();
        for (const double frequency : {150.0, 440.0, 1234.5}) {
            if (frequency > f.rate / 5.0 || f.rate / frequency > 2 * search) continue;
            SCOPED_TRACE(testing::Message()
                         << f.rate << " Hz x" << f.channels << ", tone " << frequency << " Hz");
            const double step = 2 * std::numbers::pi * frequency / f.rate;
            const double oldPhase = 1.0;
            const double candidatePhase = 2.5;  // of the first candidate frame
            std::vector<Sample> old(static_cast<size_t>(segment) * f.channels);
            std::vector<Sample> candidates(static_cast<size_t>(segment + 2 * search) * f.channels);
            for (size_t i = 0; i < old.size(); ++i)
                old[i] =
                    static_cast<Sample>(0x40000 * std::sin(oldPhase + step * (i / f.channels)));
            for (size_t i = 0; i < candidates.size(); ++i) {
                candidates[i] = static_cast<Sample>(
                    0x40000 * std::sin(candidatePhase + step * (i / f.channels)));
            }
            const int offset = matcher.BestOffset(old.data(), candidates.data());
            ASSERT_GE(offset, -search);
            ASSERT_LE(offset, search);
            // The phase mismatch at the chosen start, in samples of the tone's period.
            const double mismatch =
                std::remainder(candidatePhase + step * (offset + search) - oldPhase,
                               2 * std::numbers::pi) /
                step;
            EXPECT_LE(std::fabs(mismatch), 1.0) << "offset " << offset;
        }
        std::vector<Sample> silence(static_cast<size_t>(segment + 2 * search) * f.channels);
        EXPECT_EQ(matcher.BestOffset(silence.data(), silence.data()), 0);
    }
}

// The portable and the AVX2 copy of the search choose the same starts, on voices, tones,
// noise and samples far beyond any full scale.
TEST(StretchMatcher, PortableAndAvx2CopiesChooseAlike) {
    if (!audio::CanRunAvx2Copies()) GTEST_SKIP() << "no AVX2 here";
    std::mt19937 random(23);
    for (const Format& f : kFormats) {
        SCOPED_TRACE(testing::Message() << f.rate << " Hz x" << f.channels);
        const int segment = SegmentFrames(f.rate);
        std::unique_ptr<StretchMatcher> portable;
        std::unique_ptr<StretchMatcher> avx2;
        {
            const LoopCopyChoice choice(false);
            portable = std::make_unique<StretchMatcher>(f.rate, segment, f.channels);
        }
        {
            const LoopCopyChoice choice(true);
            avx2 = std::make_unique<StretchMatcher>(f.rate, segment, f.channels);
        }
        const int search = portable->SearchFrames();
        ASSERT_EQ(avx2->SearchFrames(), search);
        const size_t span = static_cast<size_t>(2 * segment + 4 * search) * f.channels;
        for (int trial = 0; trial < 200; ++trial) {
            std::vector<Sample> signal(span);
            const int kind = trial % 4;
            std::uniform_int_distribution<Sample> small(-0x7FFF0, 0x7FFF0);
            std::uniform_int_distribution<Sample> any(INT32_MIN, INT32_MAX);
            const double f1 = 80 + trial * 7.3;
            for (size_t i = 0; i < span; ++i) {
                const double t = static_cast<double>(i / f.channels) / f.rate;
                switch (kind) {
                    case 0:
                        signal[i] = small(random);
                        break;
                    case 1:
                        signal[i] = any(random);
                        break;
                    default:
                        signal[i] = static_cast<Sample>(
                            0x30000 * (std::sin(2 * std::numbers::pi * f1 * t) +
                                       0.5 * std::sin(2 * std::numbers::pi * 3.1 * f1 * t)) +
                            small(random) / (kind == 2 ? 64 : 4));
                }
            }
            const Sample* old = signal.data();
            const Sample* candidates =
                signal.data() + static_cast<size_t>(segment / 3 + trial % 5) * f.channels;
            ASSERT_EQ(portable->BestOffset(old, candidates), avx2->BestOffset(old, candidates))
                << "trial " << trial;
        }
    }
}

}  // namespace
