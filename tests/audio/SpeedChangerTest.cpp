#include "audio/SpeedChanger.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "audio/FilterSource.h"
#include "audio/LoopCopies.h"
#include "audio/MemorySource.h"
#include "audio/StretchMatcher.h"

namespace {

using audio::Sample;
using audio::SpeedChanger;
using testing_support::LoopCopyChoice;
using testing_support::LoopCopyName;
using testing_support::MemorySource;

constexpr int32_t kNoGlide = 0;
constexpr int32_t kWindGlideTicks = 60000;  // fast-forward and rewind reach full speed in 6 s

// Passes everything through to a memory source and counts the seeks, to see how the filter
// reads its input.
class CountingSource final : public audio::FilterSource {
  public:
    explicit CountingSource(audio::AudioSourcePtr inner) : FilterSource(std::move(inner)) {}
    void Read(Sample* buffer, int frames) override { m_inner->Read(buffer, frames); }
    void Seek(int32_t frame) override {
        ++seeks;
        m_inner->Seek(frame);
    }
    int seeks = 0;
};

// Full-scale noise: every sample differs from its neighbours, so reading from a wrong place
// of the input cannot go unnoticed.
std::vector<Sample> Noise(int frames, int channels, unsigned seed = 7) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<Sample> value(-0x7FFF0, 0x7FFF0);
    std::vector<Sample> samples(static_cast<size_t>(frames) * channels);
    for (Sample& sample : samples) sample = value(generator);
    return samples;
}

int SegmentFrames(int rate) {
    return std::clamp(rate / 80, 20, 2730);
}

// The overlap-add chain computed straight from its definition, over absolute sample indices of
// the whole input and without any window: new stretch k is specified to start `step` samples
// after the place specified for stretch k − 1 (rounded down to a frame), actually starts where
// the stretch matcher chooses around that place, and segment k crossfades from where stretch
// k − 1 had got to into stretch k. (The matcher's choices are checked on their own below.)
class ReferenceSpeed {
  public:
    ReferenceSpeed(std::vector<Sample> input, int rate, int channels, int32_t glideTicks,
                   double endSpeed, double startSpeed)
        : m_input(std::move(input)),
          m_channels(channels),
          m_segment(SegmentFrames(rate) * channels),
          m_step(static_cast<int64_t>(m_segment * startSpeed)),
          m_target(static_cast<int64_t>(m_segment * endSpeed)),
          m_glideLeft(glideTicks > 0 ? int64_t{glideTicks} * rate / 10000 * channels : 0),
          m_matcher(rate, SegmentFrames(rate), channels),
          m_search(int64_t{m_matcher.SearchFrames()} * channels) {
        for (int i = 0; i < m_segment; ++i) {
            const double curve = std::cos(i * std::numbers::pi / m_segment) * 0.5 + 0.5;
            m_fade.push_back(static_cast<int64_t>(curve * 16777216.0 + 0.5));
        }
    }

    void Seek(int32_t frame) {
        m_phase = 0;
        m_newAt = int64_t{frame} * m_channels - (m_step < 0 ? m_segment : 0);
        m_oldAt = m_newAt;
        m_nextAt = m_newAt;
        m_offset = 0;
    }

    void Read(Sample* out, int frames) {
        for (int64_t i = 0; i < int64_t{frames} * m_channels; ++i) {
            if (m_phase == m_segment) NextSegment();
            const int64_t weight = m_fade[m_phase++];
            out[i] = static_cast<Sample>(Scale(At(m_oldAt++), weight) +
                                         Scale(At(m_newAt++), 16777216 - weight));
        }
    }

    int32_t Position() const { return static_cast<int32_t>((m_newAt - m_offset) / m_channels); }

  private:
    void NextSegment() {
        m_oldAt = m_newAt;
        const int64_t next = m_nextAt + m_step;
        m_nextAt = next - ((next % m_channels) + m_channels) % m_channels;
        std::vector<Sample> old(static_cast<size_t>(m_segment));
        std::vector<Sample> candidates(static_cast<size_t>(m_segment + 2 * m_search));
        for (size_t i = 0; i < old.size(); ++i) old[i] = At(m_oldAt + i);
        for (size_t i = 0; i < candidates.size(); ++i) candidates[i] = At(m_nextAt - m_search + i);
        // The old stretch's continuation, where it is in reach, matches best of all.
        const int64_t continuation = m_oldAt - m_nextAt;
        m_offset = std::abs(continuation) <= m_search
                       ? continuation
                       : int64_t{m_matcher.BestOffset(old.data(), candidates.data())} * m_channels;
        m_newAt = m_nextAt + m_offset;
        if (m_glideLeft > 0) {
            m_step += (m_target - m_step) * m_segment / m_glideLeft;
            m_glideLeft -= m_segment;
            if (m_glideLeft < 1) m_step = m_target;
        }
        m_phase = 0;
    }

    Sample At(int64_t index) const {
        return index >= 0 && index < static_cast<int64_t>(m_input.size()) ? m_input[index] : 0;
    }

    // sample × weight ÷ 2^24 with both factors split into 12-bit halves, low × low dropped.
    static int64_t Scale(int64_t sample, int64_t weight) {
        return (sample >> 12) * (weight >> 12) + (((sample & 0xFFF) * (weight >> 12)) >> 12) +
               (((sample >> 12) * (weight & 0xFFF)) >> 12);
    }

    std::vector<Sample> m_input;
    int m_channels;
    int m_segment;
    int64_t m_step;
    int64_t m_target;
    int64_t m_glideLeft;
    audio::StretchMatcher m_matcher;
    int64_t m_search;
    std::vector<int64_t> m_fade;
    int m_phase = 0;
    int64_t m_oldAt = 0;
    int64_t m_newAt = 0;
    int64_t m_nextAt = 0;
    int64_t m_offset = 0;
};

struct ChainCase {
    std::string name;
    int rate;
    int channels;
    int inputSeconds;
    double startSpeed;
    double endSpeed;
    int32_t glideTicks;
    int32_t startFrame;
    int outputFrames;
    int seekAfterFrames;  // −1: no seek while playing
    int32_t seekTo;
};

void PrintTo(const ChainCase& c, std::ostream* out) {
    *out << c.name;
}

class SpeedChainTest : public testing::TestWithParam<std::tuple<ChainCase, bool>> {};

// Every window path (sliding forwards and backwards, reloading, jumping far, crossing the
// start of the recording, seeking) must give exactly the samples of the plain definition,
// with the portable and with the AVX2 copy of the crossfade.
TEST_P(SpeedChainTest, OutputAndPositionsMatchTheOverlapAddChain) {
    const auto& [c, avx2] = GetParam();
    if (avx2 && !audio::CanRunAvx2Copies()) GTEST_SKIP() << "no AVX2 here";
    const LoopCopyChoice copies(avx2);
    const std::vector<Sample> input = Noise(c.inputSeconds * c.rate, c.channels);
    auto source = MemorySource::Make(input, c.rate, c.channels);
    source->Seek(c.startFrame);
    SpeedChanger changer(source, c.glideTicks, c.endSpeed, c.startSpeed);
    ReferenceSpeed reference(input, c.rate, c.channels, c.glideTicks, c.endSpeed, c.startSpeed);
    reference.Seek(c.startFrame);
    ASSERT_EQ(changer.GetPosition(), reference.Position());

    // Odd block sizes put segment boundaries at every place within a block.
    const int blocks[] = {1, 7, 100, 333, 1000, 8192, 2};
    std::vector<Sample> got(static_cast<size_t>(audio::kMaxBlockFrames) * c.channels);
    std::vector<Sample> want(got.size());
    bool seeked = false;
    for (int done = 0, n = 0; done < c.outputFrames; ++n) {
        if (!seeked && c.seekAfterFrames >= 0 && done >= c.seekAfterFrames) {
            changer.Seek(c.seekTo);
            reference.Seek(c.seekTo);
            seeked = true;
        }
        const int frames = std::min(blocks[n % std::size(blocks)], c.outputFrames - done);
        changer.Read(got.data(), frames);
        reference.Read(want.data(), frames);
        const auto end = static_cast<ptrdiff_t>(frames) * c.channels;
        const auto mismatch = std::mismatch(got.begin(), got.begin() + end, want.begin());
        ASSERT_EQ(mismatch.first, got.begin() + end)
            << "output sample " << done * int64_t{c.channels} + (mismatch.first - got.begin());
        done += frames;
        ASSERT_EQ(changer.GetPosition(), reference.Position()) << "after output frame " << done;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Chains, SpeedChainTest,
    testing::Combine(
        testing::Values(
            ChainCase{"Slow", 8000, 1, 10, 0.5, 1.0, kNoGlide, 0, 24000, -1, 0},
            ChainCase{"Fast", 8000, 1, 10, 1.5, 1.0, kNoGlide, 4000, 24000, -1, 0},
            ChainCase{"WindEight", 8000, 1, 30, 8.0, 8.0, kNoGlide, 0, 16000, 9000, 100},
            ChainCase{"FastForwardGlide", 8000, 1, 60, 1.5, 8.0, kWindGlideTicks, 0, 64000, -1, 0},
            ChainCase{"RewindGlidePastStart", 8000, 1, 30, -1.5, -8.0, kWindGlideTicks, 160000,
                      40000, -1, 0},
            ChainCase{"SlideFarForwards", 8000, 1, 20, 5.5, 5.5, kNoGlide, 0, 20000, -1, 0},
            ChainCase{"BackwardsFurtherThanSlide", 8000, 1, 30, -5.0, -5.0, kNoGlide, 200000, 20000,
                      -1, 0},
            ChainCase{"TurnRoundThroughStandstill", 8000, 1, 20, 3.0, -3.0, 20000, 40000, 40000, -1,
                      0},
            ChainCase{"StereoSlowWithSeek", 44100, 2, 4, 0.5, 1.0, kNoGlide, 0, 60000, 30000,
                      90000},
            ChainCase{"StereoFastBackwardsSeek", 44100, 2, 4, 1.5, 1.0, kNoGlide, 10000, 60000,
                      20000, -500},
            ChainCase{"StereoRewindOddStep", 44100, 2, 4, -0.7, -0.7, kNoGlide, 150000, 80000,
                      50000, 120000},
            ChainCase{"StereoRewindGlide", 44100, 2, 10, -1.5, -8.0, kWindGlideTicks, 400000,
                      120000, -1, 0},
            ChainCase{"ThreeChannelsTurnRound", 1000, 3, 20, -2.5, 2.5, 30000, 10000, 8000, -1, 0}),
        testing::Bool()),
    [](const testing::TestParamInfo<SpeedChainTest::ParamType>& param) {
        return std::get<0>(param.param).name + LoopCopyName(std::get<1>(param.param));
    });

TEST(SpeedChanger, SegmentIsAnEightiethOfASecondWithinLimits) {
    struct Case {
        int rate;
        int channels;
        int samples;
    };
    const Case cases[] = {
        {8000, 1, 100}, {44100, 2, 1102}, {1000, 1, 20}, {11025, 1, 137}, {240000, 1, 2730},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.channels << " channels");
        SpeedChanger changer(MemorySource::Make({}, c.rate, c.channels), kNoGlide, 1.5, 1.5);
        EXPECT_EQ(changer.SegmentSamples(), c.samples);
        EXPECT_EQ(changer.Step(), static_cast<int64_t>(c.samples * 1.5));
    }
}

TEST(SpeedChanger, NormalSpeedReproducesTheInput) {
    // Both crossfade halves read the same samples; each split product falls short of the exact
    // one by less than 3, so their sum by at most 5.
    constexpr Sample kRounding = 5;
    for (const int channels : {1, 2}) {
        SCOPED_TRACE(testing::Message() << channels << " channels");
        const int rate = channels == 1 ? 8000 : 44100;
        const std::vector<Sample> input = Noise(3 * rate, channels);
        auto source = MemorySource::Make(input, rate, channels);
        source->Seek(rate / 2);
        SpeedChanger changer(source, kNoGlide, 1.0, 1.0);
        const std::vector<Sample> output = testing_support::ReadAll(changer, 2 * rate, 1000);
        const size_t offset = static_cast<size_t>(rate / 2) * channels;
        Sample worst = 0;
        for (size_t i = 0; i < output.size(); ++i) {
            worst = std::max(worst, std::abs(output[i] - input[offset + i]));
        }
        EXPECT_LE(worst, kRounding);
        EXPECT_EQ(changer.GetPosition(), rate / 2 + 2 * rate);
    }
}

// Near speed 1 each old stretch's continuation stays within reach of the place specified for
// the next stretch for several segments, and is taken: the recording plays on unchanged until
// the places have moved too far from it, and a new stretch is spliced in then.
TEST(SpeedChanger, ContinuationInReachIsPlayedOnUnchanged) {
    constexpr Sample kRounding = 5;  // as at speed 1
    const int rate = 8000;
    const int segment = rate / 80;
    // At 0.95 the places fall behind the continuation by 5 frames a segment.
    const int64_t reach = audio::StretchMatcher(rate, segment, 1).SearchFrames();
    const int unchanged = static_cast<int>(reach / 5 + 1) * segment;
    const std::vector<Sample> input = Noise(2 * rate, 1);
    SpeedChanger changer(MemorySource::Make(input, rate, 1), kNoGlide, 0.95, 0.95);
    const std::vector<Sample> output = testing_support::ReadAll(changer, unchanged + segment, 100);
    Sample worst = 0;
    for (int i = 0; i < unchanged; ++i) worst = std::max(worst, std::abs(output[i] - input[i]));
    EXPECT_LE(worst, kRounding);
    // Then the next stretch starts elsewhere: noise matches nothing, so the samples differ.
    Sample after = 0;
    for (int i = unchanged; i < unchanged + segment; ++i) {
        after = std::max(after, std::abs(output[i] - input[i]));
    }
    EXPECT_GT(after, 100 * kRounding);
}

struct SteadyCase {
    int rate;
    int channels;
    double speed;
};

// Plays like the player does: reads until the reported position reaches the length.
int PlayToEnd(SpeedChanger& changer, std::vector<int32_t>* positions = nullptr) {
    std::vector<Sample> block(static_cast<size_t>(1024) * changer.Channels());
    int frames = 0;
    while (changer.GetPosition() < changer.GetLength() && frames < 100'000'000) {
        changer.Read(block.data(), 1024);
        frames += 1024;
        if (positions) positions->push_back(changer.GetPosition());
    }
    return frames;
}

TEST(SpeedChanger, SteadySpeedPlaysTheWholeRecordingInLengthOverSpeed) {
    const SteadyCase cases[] = {
        {8000, 1, 0.5}, {8000, 1, 1.5}, {8000, 1, 8.0}, {44100, 2, 0.5}, {44100, 2, 1.5},
    };
    for (const SteadyCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz × " << c.channels << " at " << c.speed);
        const int length = 10 * c.rate;
        SpeedChanger changer(MemorySource::Make(Noise(length, c.channels), c.rate, c.channels),
                             kNoGlide, 1.0, c.speed);
        std::vector<int32_t> positions;
        const int frames = PlayToEnd(changer, &positions);

        // One block of reading plus one segment of lag, and the step's truncation to whole
        // samples (at most a sample per segment).
        const double expected = length / c.speed;
        EXPECT_NEAR(frames, expected,
                    1024 + SegmentFrames(c.rate) + expected / SegmentFrames(c.rate));
        EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
        EXPECT_GE(positions.back(), length);
        EXPECT_LT(positions.back(), length + 1024 * c.speed + 2 * SegmentFrames(c.rate) * c.speed);
    }
}

// Frequency of a steady tone, counted by zero crossings with a hysteresis of a tenth of its
// peak so that the small ripple where two stretches cancel is not counted.
double ZeroCrossingFrequency(const std::vector<Sample>& samples, int channels, int rate,
                             Sample peak) {
    const Sample threshold = peak / 10;
    int crossings = 0;
    int sign = 0;
    for (size_t i = 0; i < samples.size(); i += channels) {
        const Sample s = samples[i];
        if (s > threshold && sign <= 0) {
            crossings += sign < 0 ? 1 : 0;
            sign = 1;
        } else if (s < -threshold && sign >= 0) {
            crossings += sign > 0 ? 1 : 0;
            sign = -1;
        }
    }
    const double seconds = static_cast<double>(samples.size() / channels) / rate;
    return crossings / 2.0 / seconds;
}

TEST(SpeedChanger, ToneKeepsItsPitchAtEverySpeed) {
    struct Case {
        int rate;
        int channels;
        double frequency;
        double speed;
    };
    const Case cases[] = {
        {8000, 1, 440.0, 0.5},   {8000, 1, 440.0, 1.5},   {8000, 1, 440.0, 8.0},
        {8000, 1, 440.0, -1.5},  {8000, 1, 440.0, -8.0},  {44100, 2, 1000.0, 0.5},
        {44100, 2, 1000.0, 1.5}, {44100, 2, 1000.0, 8.0}, {44100, 2, 1000.0, -1.5},
    };
    constexpr double kPeak = 0x40000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frequency << " Hz tone at " << c.rate << " Hz × "
                                        << c.channels << ", speed " << c.speed);
        const int inputFrames = 40 * c.rate;
        auto source = MemorySource::Make(
            testing_support::Sine(c.rate, c.frequency, kPeak, inputFrames, c.channels), c.rate,
            c.channels);
        source->Seek(c.speed < 0 ? inputFrames - c.rate : 0);
        SpeedChanger changer(source, kNoGlide, 1.0, c.speed);
        const std::vector<Sample> output = testing_support::ReadAll(changer, 2 * c.rate);
        const double measured =
            ZeroCrossingFrequency(output, c.channels, c.rate, static_cast<Sample>(kPeak));
        // Stretches are not aligned to the waveform, so each crossfade may gain or lose up to
        // half a cycle: the count can be off by half the segment rate, and no more. A filter
        // that changed the pitch would be off by the speed factor.
        const double segmentsPerSecond = static_cast<double>(c.rate) / SegmentFrames(c.rate);
        EXPECT_NEAR(measured, c.frequency, segmentsPerSecond / 2 + 1.0);
    }
}

TEST(SpeedChanger, SeekReportsThePlaceOfTheFirstStretch) {
    struct Case {
        int rate;
        int channels;
        double speed;
        int32_t frame;
        int32_t position;  // forwards the place itself, backwards one segment before it
    };
    const Case cases[] = {
        {8000, 1, 0.5, 12345, 12345},  {8000, 1, -1.5, 12345, 12245},
        {44100, 2, 1.5, 70000, 70000}, {44100, 2, -1.5, 70000, 69449},
        {8000, 1, -1.5, 30, -70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz × " << c.channels << " at " << c.speed
                                        << ", seek to " << c.frame);
        auto source = MemorySource::Make(Noise(10 * c.rate, c.channels), c.rate, c.channels);
        SpeedChanger changer(source, kNoGlide, 1.0, c.speed);
        changer.Seek(c.frame);
        EXPECT_EQ(changer.GetPosition(), c.position);
        EXPECT_EQ(changer.GetLength(), c.position < 0 ? c.position - 8192 : 10 * c.rate);
    }
}

TEST(SpeedChanger, WindingBackwardsMovesThePositionBackwards) {
    const int rate = 8000;
    auto source = MemorySource::Make(Noise(20 * rate, 1), rate, 1);
    source->Seek(10 * rate);
    SpeedChanger changer(source, kNoGlide, -1.5, -1.5);
    std::vector<Sample> block(800);
    changer.Read(block.data(), 800);
    int32_t previous = changer.GetPosition();
    EXPECT_LT(previous, 10 * rate);
    for (int i = 0; i < 20; ++i) {
        changer.Read(block.data(), 800);
        const int32_t position = changer.GetPosition();
        // 100 ms of output is eight segments, each starting 150 frames before the last.
        EXPECT_EQ(previous - position, 1200) << "block " << i;
        previous = position;
    }
}

// Output time, in seconds, that the chain of steps alone takes to cover `distance` frames: the
// glide moves the step by whole samples, so it is not a straight line.
double WindSeconds(int rate, double startSpeed, double endSpeed, int64_t distance) {
    const int segment = SegmentFrames(rate);
    auto step = static_cast<int64_t>(segment * startSpeed);
    const auto target = static_cast<int64_t>(segment * endSpeed);
    int64_t glideLeft = int64_t{kWindGlideTicks} * rate / 10000;
    int64_t moved = 0;
    int segments = 0;
    for (; std::abs(moved) < distance; ++segments) {
        moved += step;
        if (glideLeft > 0) {
            step += (target - step) * segment / glideLeft;
            glideLeft -= segment;
            if (glideLeft < 1) step = target;
        }
    }
    return static_cast<double>(segments) * segment / rate;
}

TEST(SpeedChanger, WindingWithSoundStopsAtEitherEndOfTheRecording) {
    struct Case {
        double startSpeed;
        double endSpeed;
        int32_t startFrame;
    };
    const Case cases[] = {{-1.5, -8.0, 80000}, {1.5, 8.0, 0}};
    const int rate = 8000;
    const int32_t length = 60 * rate;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.startSpeed << " to " << c.endSpeed);
        auto source = MemorySource::Make(Noise(length, 1), rate, 1);
        source->Seek(c.startFrame);
        SpeedChanger changer(source, kWindGlideTicks, c.endSpeed, c.startSpeed);
        std::vector<int32_t> positions;
        const int frames = PlayToEnd(changer, &positions);
        const int64_t distance = c.startSpeed < 0 ? c.startFrame : length - c.startFrame;
        // Within one block of reading and one segment.
        EXPECT_NEAR(static_cast<double>(frames) / rate,
                    WindSeconds(rate, c.startSpeed, c.endSpeed, distance), 0.15);
        if (c.startSpeed < 0) {
            EXPECT_TRUE(std::is_sorted(positions.rbegin(), positions.rend()));
            EXPECT_LT(changer.GetPosition(), 0);
            EXPECT_EQ(changer.GetLength(), changer.GetPosition() - 8192);
        } else {
            EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
            EXPECT_GE(changer.GetPosition(), length);
            EXPECT_EQ(changer.GetLength(), length);
        }
    }
}

TEST(SpeedChanger, GlideReachesTheEndSpeedAfterTheGlideTime) {
    struct Case {
        int rate;
        int channels;
        double startSpeed;
        double endSpeed;
    };
    const Case cases[] = {
        {8000, 1, 1.5, 8.0},
        {8000, 1, -1.5, -8.0},
        {44100, 2, 1.5, 8.0},
        {22050, 1, 0.5, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz × " << c.channels << ", speed "
                                        << c.startSpeed << " to " << c.endSpeed);
        auto source = MemorySource::Make({}, c.rate, c.channels);
        source->Seek(c.startSpeed < 0 ? 100 * c.rate : 0);
        SpeedChanger changer(source, kWindGlideTicks, c.endSpeed, c.startSpeed);
        const int segment = changer.SegmentSamples() / c.channels;
        const auto target = static_cast<int64_t>(changer.SegmentSamples() * c.endSpeed);
        std::vector<Sample> block(static_cast<size_t>(c.rate) * c.channels);

        // Speed over the first tenth of a second: still close to the start speed.
        int32_t before = changer.GetPosition();
        changer.Read(block.data(), c.rate / 10);
        const double early = (changer.GetPosition() - before) / (c.rate / 10.0);
        EXPECT_NEAR(early, c.startSpeed, std::abs(c.endSpeed - c.startSpeed) * 0.05);

        // Up to one segment before 6 s the step is still on its way.
        for (int i = 0; i < 5; ++i) changer.Read(block.data(), c.rate);
        changer.Read(block.data(), c.rate - c.rate / 10 - segment);
        EXPECT_NE(changer.Step(), target);
        changer.Read(block.data(), 2 * segment);
        EXPECT_EQ(changer.Step(), target);

        // From then on one second of output covers the end speed's worth of recording.
        changer.Read(block.data(), 2 * segment);
        before = changer.GetPosition();
        changer.Read(block.data(), c.rate);
        EXPECT_NEAR(changer.GetPosition() - before, c.endSpeed * c.rate, 2 * segment);
    }
}

TEST(SpeedChanger, ReadsOnlyAheadWhenSteadyAndSeeksForEachStretchWhenWindingFar) {
    struct Case {
        double speed;
        bool seekPerSegment;
    };
    const Case cases[] = {{0.5, false}, {1.5, false}, {5.5, false}, {8.0, true}, {12.0, true}};
    const int rate = 8000;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed);
        auto counting = std::make_shared<CountingSource>(MemorySource::Make({}, rate, 1));
        SpeedChanger changer(counting, kNoGlide, c.speed, c.speed);
        const int segment = changer.SegmentSamples();
        std::vector<Sample> block(static_cast<size_t>(segment));
        changer.Read(block.data(), segment);
        const int seeksBefore = counting->seeks;
        for (int i = 0; i < 50; ++i) changer.Read(block.data(), segment);
        EXPECT_EQ(counting->seeks - seeksBefore, c.seekPerSegment ? 50 : 0);
    }
}

TEST(SpeedChanger, MissingOrInvalidInnerSourceGivesSilence) {
    const std::shared_ptr<audio::AudioSource> inners[] = {
        nullptr,
        MemorySource::Make(Noise(100, 1), 0, 1),
    };
    for (const auto& inner : inners) {
        SCOPED_TRACE(inner ? "invalid inner source" : "no inner source");
        SpeedChanger changer(inner, kWindGlideTicks, 8.0, 1.5);
        EXPECT_FALSE(changer.IsValid());
        std::vector<Sample> block(400, 1234);
        changer.Read(block.data(), 400);
        EXPECT_EQ(std::count(block.begin(), block.end(), 0), 400);
        changer.Seek(50);
        EXPECT_EQ(changer.GetPosition(), 0);
    }
}

}  // namespace
