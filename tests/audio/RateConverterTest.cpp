/*
 * Tests audio::RateConverter from its design up to its output. The first tests check which phase
 * count L and input step M a rate pair gets, the filter coefficients, the gain of each phase, and
 * the reported format and validity. ReferenceConverter then recomputes the block-scaled filter on
 * 64-bit values, and the output must match it sample for sample. The portable loop and the AVX2
 * loop are both checked this way. Later tests cover length, position and seeks, fit a sinusoid to
 * the output, and measure how much of a stopband tone gets through.
 */
#include "audio/RateConverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "audio/LoopCopies.h"
#include "audio/MemorySource.h"

namespace {

using audio::RateConverter;
using audio::Sample;
using testing_support::LoopCopyChoice;
using testing_support::LoopCopyName;
using testing_support::MemorySource;
using testing_support::ReadAll;
using testing_support::Sine;

// Sample rates in Hz of one conversion, from the inner source to the converter's output.
struct RatePair {
    uint32_t input;
    uint32_t output;
};

// The input position advances by M ÷ L input frames for each output frame. For 8000 → 11025, L =
// 40 and M = 29, so 29 ÷ 40 = 0.725 stands for 8000 ÷ 11025 ≈ 0.72562. For 22050 → 22051 the ratio
// is close enough to 1 that one phase with step 1 is expected.
TEST(RateConverter, ApproximatesTheRatioWithFewPhases) {
    struct Case {
        RatePair rates;
        int phases;
        int64_t step;
    };
    const Case cases[] = {
        {{8000, 11025}, 40, 29},  {{11025, 8000}, 37, 51},  {{8000, 16000}, 2, 1},
        {{44100, 8000}, 39, 215}, {{48000, 44100}, 34, 37}, {{22050, 22051}, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rates.input << " -> " << c.rates.output);
        // An empty source is enough here, because only the design and the reported rate are
        // checked.
        RateConverter converter(MemorySource::Make({}, c.rates.input, 1), c.rates.output);
        EXPECT_TRUE(converter.IsValid());
        EXPECT_EQ(converter.Phases(), c.phases);
        EXPECT_EQ(converter.InputStep(), c.step);
        EXPECT_EQ(converter.SampleRate(), c.rates.output);
    }
}

// Coefficient(phase, tap) gives tap 0–62 of one phase, and tap 31 is the centre. In these units
// 65536 is unity gain, so the held cutoff of 1/32 makes the centre tap of 192000 → 8000 equal to
// 65536 ÷ 32 = 2048.
TEST(RateConverter, FilterCoefficientsFollowTheWindowedSinc) {
    struct Case {
        RatePair rates;
        int phase;
        int tap;
        int32_t value;
    };
    // Worked out separately from the filter definition.
    const Case cases[] = {
        {{8000, 16000}, 0, 31, 63872},
        {{8000, 16000}, 0, 30, 1661},
        {{8000, 16000}, 1, 31, 41681},
        {{8000, 16000}, 1, 30, -13785},
        {{8000, 16000}, 1, 62, -231},
        {{8000, 11025}, 17, 5, -309},
        {{8000, 11025}, 39, 31, 3329},
        {{11025, 8000}, 10, 50, 429},
        {{44100, 8000}, 0, 31, 8768},
        {{44100, 8000}, 19, 40, -897},
        {{44100, 8000}, 38, 0, 28},
        // Past 12:1 the cutoff is held at 1/32 of the input band.
        {{192000, 8000}, 0, 31, 2048},
        {{192000, 8000}, 0, 20, 1312},
        {{192000, 8000}, 0, 0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rates.input << " -> " << c.rates.output << " phase "
                                        << c.phase << " tap " << c.tap);
        RateConverter converter(MemorySource::Make({}, c.rates.input, 1), c.rates.output);
        EXPECT_EQ(converter.Coefficient(c.phase, c.tap), c.value);
    }
}

// The sum of a phase's 63 taps is its gain for a steady input, with 65536 as unity. Every phase
// must land near 65536, so no phase makes the level wobble from one output frame to the next.
TEST(RateConverter, EveryPhaseHasAboutUnityGain) {
    struct Case {
        RatePair rates;
        int32_t lowest;
        int32_t highest;
    };
    // The two heaviest downsampling cases have a very narrow cutoff. There the 63-tap sinc is cut
    // short, loses gain, and gets lower bounds of about 60000 and 57000.
    const Case cases[] = {
        {{8000, 11025}, 65300, 65750},  {{11025, 8000}, 65300, 65750},
        {{44100, 8000}, 65300, 65750},  {{48000, 44100}, 65300, 65750},
        {{96000, 8000}, 60000, 61500},  // the cutoff nears the 63 taps' limit
        {{192000, 8000}, 56500, 58000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rates.input << " -> " << c.rates.output);
        RateConverter converter(MemorySource::Make({}, c.rates.input, 1), c.rates.output);
        for (int p = 0; p < converter.Phases(); ++p) {
            int32_t sum = 0;
            for (int k = 0; k < 63; ++k) sum += converter.Coefficient(p, k);
            EXPECT_GE(sum, c.lowest) << "phase " << p;
            EXPECT_LE(sum, c.highest) << "phase " << p;
        }
    }
}

// FullScale doubles the inner full scale up to 0x100000: 0x7FFF0 gives 0xFFFE0, and 0x100000 gives
// 0x200000. Above that it is passed on unchanged, as with 0x100001. The invalid cases are a zero
// target rate (reported as 44100), a zero inner rate, upsampling by more than 510 and three
// channels. Channels reports the inner count even when the converter is invalid.
TEST(RateConverter, ReportsFormatAndValidity) {
    struct Case {
        const char* name;
        int64_t innerRate;
        uint32_t innerFullScale;
        int channels;
        int64_t target;
        bool valid;
        uint32_t rate;
        uint32_t fullScale;
    };
    const Case cases[] = {
        {"16-bit source", 8000, 0x7FFF0, 1, 11025, true, 11025, 0xFFFE0},
        {"full scale at the doubling limit", 8000, 0x100000, 2, 16000, true, 16000, 0x200000},
        {"full scale above it", 8000, 0x100001, 1, 16000, true, 16000, 0x100001},
        {"target rate 0", 8000, 0x7FFF0, 1, 0, false, 44100, 0xFFFE0},
        {"invalid inner source", 0, 0x7FFF0, 1, 8000, false, 8000, 0xFFFE0},
        {"upsampling beyond 510 times", 8000, 0x7FFF0, 1, 8000 * 600, false, 8000 * 600, 0xFFFE0},
        {"three channels", 8000, 0x7FFF0, 3, 16000, false, 16000, 0xFFFE0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // 400 frames of the steady value 1600, so a valid converter would give something other
        // than silence.
        RateConverter converter(MemorySource::Make(std::vector<Sample>(400, 1600), c.innerRate,
                                                   c.channels, c.innerFullScale),
                                c.target);
        EXPECT_EQ(converter.IsValid(), c.valid);
        EXPECT_EQ(converter.SampleRate(), c.rate);
        EXPECT_EQ(converter.FullScale(), c.fullScale);
        EXPECT_EQ(converter.Channels(), c.channels);
        if (!c.valid) {
            // The buffer is filled with 7 first, so the check below can tell that an invalid
            // converter writes zeros over it.
            std::vector<Sample> out(static_cast<size_t>(100 * c.channels), 7);
            converter.Read(out.data(), 100);
            EXPECT_EQ(out, std::vector<Sample>(out.size(), 0))
                << "an invalid converter gives silence";
            EXPECT_EQ(converter.GetLength(), 0) << "and claims nothing to copy";
        }
    }
}

TEST(RateConverter, ImpulseGivesTheScaledCoefficients) {
    // A single full-scale 16-bit sample is scaled to 32767 in its block; each output sample
    // is that times one coefficient, halved, rounded and shifted right by 15 − 4.
    std::vector<Sample> input(100, 0);
    input[16] = 0x7FFF0;
    RateConverter converter(MemorySource::Make(input, 8000, 1), 16000);
    const std::vector<Sample> out = ReadAll(converter, 100);
    for (int f = 0; f < 100; ++f) {
        // Output frame f is centred on input frame f ÷ 2; input frame 16 meets tap 47 − f ÷ 2.
        const int tap = 31 + 16 - f / 2;
        // A tap outside 0–62 means input frame 16 lies outside this output frame's window, so it
        // adds nothing.
        const int64_t h = tap >= 0 && tap < 63 ? converter.Coefficient(f % 2, tap) : 0;
        // The >> 1 matches the halving of each partial sum in ReferenceConverter, and 1024 is half
        // of the 2048 that the shift by 11 divides by.
        const int64_t expected = (((h * 32767) >> 1) + 1024) >> 11;
        EXPECT_EQ(out[f], expected) << "frame " << f;
    }
    // Worked value: 63872 × 32767 = 2092893824. Halved that is 1046446912, plus 1024 gives
    // 1046447936, and >> 11 gives 510960.
    EXPECT_EQ(out[32], (((63872LL * 32767) >> 1) + 1024) >> 11);
}

// The converter written out as directly as its definition, on 64-bit values, with the 32-bit
// wrap-around made explicit. Used to check the fast one sample for sample.
class ReferenceConverter {
  public:
    // The 8255-frame buffer holds 63 frames kept from the previous block and 8192 new ones. The
    // start phase is startFrame × M: its floor quotient by L is the input frame under the centre
    // tap, and the remainder is the phase. The constructor loads the first 63 frames, then Fill
    // adds the rest and scales the whole block. m_input and m_design are held by reference, so
    // both must outlive the reference converter.
    ReferenceConverter(const std::vector<Sample>& input, int channels, const RateConverter& design,
                       int32_t startFrame)
        : m_input(input),
          m_channels(channels),
          m_design(design),
          m_buffer(static_cast<size_t>(8255) * channels, 0) {
        const int64_t l = design.Phases();
        const int64_t m = design.InputStep();
        const int64_t scaled = static_cast<int64_t>(startFrame) * m;
        int64_t first = scaled / l;
        // Makes the division a floor for negative starts. For example, −1 × 29 = −29 with L = 40
        // gives a C++ quotient of 0, which becomes −1 here with phase −29 + 40 = 11.
        if (scaled % l < 0) --first;
        m_phase = scaled - first * l;
        // Starting 31 frames early puts input frame `first` at buffer index 31, under the centre
        // tap, while m_readIndex is 0.
        m_position = first - 31;
        for (int i = 0; i < 63; ++i) CopyFrame(i, m_position++);
        Fill();
        m_readIndex = 0;
    }

    // The phase accumulator carries whole multiples of L into m_readIndex, and the remainder
    // selects the coefficient set. M is added only after the output, so the first frame uses the
    // start phase.
    void Next(Sample* out) {
        m_readIndex += m_phase / m_design.Phases();
        m_phase %= m_design.Phases();
        // Once the window would start past the 8192 new frames, the last 63 frames move to the
        // front. They are shifted back up by the old block's shift and wrapped to 32 bits, and
        // Fill then reloads and rescales everything. This order matters: Fill resets m_shift, so
        // the left shift must come before it.
        while (m_readIndex >= 8192) {
            for (int i = 0; i < 63 * m_channels; ++i) {
                m_buffer[i] = Wrap(m_buffer[8192 * m_channels + i] << m_shift);
            }
            Fill();
            m_readIndex -= 8192;
        }
        for (int c = 0; c < m_channels; ++c) {
            int64_t first = 0;
            int64_t second = 0;
            for (int k = 0; k < 63; ++k) {
                const int64_t product = m_design.Coefficient(static_cast<int>(m_phase), k) *
                                        m_buffer[(m_readIndex + k) * m_channels + c];
                (k < 32 ? first : second) += product;
            }
            // The output shift is 15 minus the block shift, with rounding at half of its divisor.
            // If a block's shift is above 15, the output is shifted left instead, and no rounding
            // is added.
            const int64_t outputShift = 15 - m_shift;
            const int64_t rounding = outputShift > 0 ? (int64_t{1} << outputShift) / 2 : 0;
            const int64_t sum = Wrap((Wrap(first) >> 1) + (Wrap(second) >> 1) + rounding);
            out[c] = static_cast<Sample>(outputShift >= 0 ? sum >> outputShift
                                                          : Wrap(sum << -outputShift));
        }
        m_phase += m_design.InputStep();
    }

  private:
    // Keeps the low 32 bits as a signed value, just as int32 arithmetic wraps: 2^31 becomes −2^31.
    static int64_t Wrap(int64_t value) {
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    }

    void CopyFrame(int index, int64_t frame) {
        // Frames before 0 or past the end of the input read as zeros, so the window fades in at
        // the start and out at the end.
        const int64_t frames = static_cast<int64_t>(m_input.size()) / m_channels;
        for (int c = 0; c < m_channels; ++c) {
            m_buffer[index * m_channels + c] =
                frame >= 0 && frame < frames ? m_input[frame * m_channels + c] : 0;
        }
    }

    void Fill() {
        for (int i = 63; i < 8255; ++i) CopyFrame(i, m_position++);
        int64_t peak = 0;
        for (int64_t v : m_buffer) peak = std::max(peak, v < 0 ? -v : v);
        // The shift is the smallest one for which the peak, shifted, stays at most 32767. Rounding
        // can still reach ±32768: 0x7FFF8 = 524280 gives shift 4, and (524280 + 8) >> 4 = 32768.
        m_shift = 0;
        while ((peak >> m_shift) >= 32768) ++m_shift;
        const int64_t half = (int64_t{1} << m_shift) / 2;
        for (int64_t& v : m_buffer) v = (v + half) >> m_shift;
    }

    const std::vector<Sample>& m_input;
    int m_channels;
    const RateConverter& m_design;
    std::vector<int64_t> m_buffer;
    // The next input frame to copy into the buffer.
    int64_t m_position = 0;
    // The buffer frame under tap 0.
    int64_t m_readIndex = 0;
    int64_t m_phase = 0;
    int m_shift = 0;
};

// Noise whose level jumps every 3000 frames, so blocks get different shifts (up to one that
// scales the output up again) and the kept frames are rescaled. The first block also holds
// the two extremes its shift of 4 can give, +32768 and −32768: scaled samples otherwise fit
// 16 bits, which the vector loop relies on where it can.
std::vector<Sample> NoiseOfChangingLevel(int frames, int channels) {
    // Each 3000-frame section cycles through these peak levels, and a block's shift follows the
    // largest section it covers. A block holding the 1 << 30 section gets shift 16, since 2^30 >>
    // 15 = 32768, so its output shift is −1. The fixed seed makes every run give the same noise.
    const int32_t levels[] = {0x7FFF0, 37, 0x3F800, 1 << 20, 0, 1 << 29, 12345, 1 << 30, 0x7FFF0};
    std::mt19937 random(7);
    std::vector<Sample> samples(static_cast<size_t>(frames) * channels);
    for (size_t i = 0; i < samples.size(); ++i) {
        const int32_t level = levels[(i / channels / 3000) % std::size(levels)];
        samples[i] = std::uniform_int_distribution<int32_t>(-level, level)(random);
    }
    // Frame 1500, first channel: peak 524280 gives shift 4, and it rounds up to +32768.
    samples[static_cast<size_t>(1500) * channels] = 0x7FFF8;
    // Frame 1600, last channel: −524287 also gives shift 4, and (−524287 + 8) >> 4 rounds down to
    // −32768.
    samples[static_cast<size_t>(1600) * channels + channels - 1] = -0x7FFFF;
    return samples;
}

struct ExactCase {
    RatePair rates;
    int channels;
    // chunk is handed to ReadAll, so the output is read in calls of different sizes, from 3 to
    // 8192 frames.
    int32_t seekTo;  // −1: read from construction
    int chunk;
};

// Each case runs with the portable and with the AVX2 copy of the filter loop.
class RateConverterExact : public testing::TestWithParam<std::tuple<ExactCase, bool>> {};

TEST_P(RateConverterExact, MatchesTheDirectDefinition) {
    // If the AVX2 copy cannot run on this machine, the case is skipped. Otherwise copies is built
    // from the flag to choose between the portable loop and the AVX2 loop.
    const auto& [c, avx2] = GetParam();
    if (avx2 && !audio::CanRunAvx2Copies()) GTEST_SKIP() << "no AVX2 here";
    const LoopCopyChoice copies(avx2);
    const int inputFrames = 30000;
    const std::vector<Sample> input = NoiseOfChangingLevel(inputFrames, c.channels);
    RateConverter converter(MemorySource::Make(input, c.rates.input, c.channels), c.rates.output);
    ASSERT_TRUE(converter.IsValid());
    if (c.seekTo >= 0) converter.Seek(c.seekTo);
    // The reference starts from the same frame as the seek (or from 0) and takes only L, M and the
    // coefficients from the converter.
    ReferenceConverter reference(input, c.channels, converter, c.seekTo < 0 ? 0 : c.seekTo);

    // The output runs 200 frames past the scaled input length, so the fade into silence is
    // compared too. For 8000 → 11025 that is 41343 + 200 frames.
    const int frames =
        static_cast<int>(static_cast<int64_t>(inputFrames) * c.rates.output / c.rates.input) + 200;
    const std::vector<Sample> out = ReadAll(converter, frames, c.chunk);
    std::vector<Sample> expected(c.channels);
    for (int f = 0; f < frames; ++f) {
        reference.Next(expected.data());
        for (int ch = 0; ch < c.channels; ++ch) {
            // ASSERT stops at the first mismatch instead of reporting thousands of them.
            ASSERT_EQ(out[static_cast<size_t>(f) * c.channels + ch], expected[ch])
                << "frame " << f << " channel " << ch;
        }
    }
}

// Covers upsampling and downsampling, mono and stereo, chunks from 3 to 8192 frames, the held
// cutoff at 192000 → 8000, and seeks to 0 and to frames inside later blocks.
const ExactCase kExactCases[] = {
    {{8000, 11025}, 1, -1, 8192},  {{8000, 11025}, 2, -1, 1000},    {{11025, 8000}, 1, -1, 777},
    {{44100, 8000}, 2, -1, 8192},  {{8000, 16000}, 1, -1, 3},       {{48000, 44100}, 2, -1, 4096},
    {{192000, 8000}, 1, -1, 8192}, {{8000, 11025}, 1, 12345, 5000}, {{44100, 8000}, 2, 1001, 8192},
    {{11025, 8000}, 1, 0, 100},
};

std::string ExactCaseName(const testing::TestParamInfo<RateConverterExact::ParamType>& param) {
    const ExactCase& c = std::get<0>(param.param);
    // For example "8000To11025x1Chunk8192", followed by the loop copy's name from LoopCopyName.
    return std::to_string(c.rates.input) + "To" + std::to_string(c.rates.output) + "x" +
           std::to_string(c.channels) + (c.seekTo >= 0 ? "Seek" : "") + "Chunk" +
           std::to_string(c.chunk) + LoopCopyName(std::get<1>(param.param));
}

// Combine pairs each of the ten cases with false and true, which gives twenty tests.
INSTANTIATE_TEST_SUITE_P(Ratios, RateConverterExact,
                         testing::Combine(testing::ValuesIn(kExactCases), testing::Bool()),
                         ExactCaseName);

// The expected lengths match floor(inputFrames × L ÷ M), so they follow the phase ratio rather
// than the exact rate ratio. For 8000 → 11025: 8000 × 40 ÷ 29 = 11034.48, which gives 11034 rather
// than 11025. One frame at 48000 → 44100 gives 34 ÷ 37, which rounds down to 0.
TEST(RateConverter, LengthIsTheInnerLengthScaledDown) {
    struct Case {
        RatePair rates;
        int inputFrames;
        int32_t length;
    };
    const Case cases[] = {
        {{8000, 11025}, 8000, 11034}, {{11025, 8000}, 11025, 7998}, {{44100, 8000}, 44100, 7999},
        {{8000, 16000}, 8000, 16000}, {{8000, 11025}, 0, 0},        {{48000, 44100}, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rates.input << " -> " << c.rates.output << ", "
                                        << c.inputFrames << " frames");
        RateConverter converter(
            MemorySource::Make(std::vector<Sample>(c.inputFrames, 160), c.rates.input, 1),
            c.rates.output);
        EXPECT_EQ(converter.GetLength(), c.length);
    }
}

TEST(RateConverter, BlockCopyToTheLengthGivesExactlyTheLength) {
    // The copy loops read whole blocks and stop at the first block that reaches the length,
    // keeping 8192 − (position − length) of its frames.
    RateConverter converter(MemorySource::Make(std::vector<Sample>(8000, 160), 8000, 1), 11025);
    std::vector<Sample> block(8192);
    int64_t written = 0;
    // With a length of 11034, the first read ends at position 8192, and the second ends at 16384 ≥
    // 11034. That second block keeps 8192 − 5350 = 2842 frames, for a total of 11034. The guard
    // bounds the loop if the length is never reached.
    for (int guard = 0; guard < 10; ++guard) {
        converter.Read(block.data(), 8192);
        const int32_t position = converter.GetPosition();
        const int32_t length = converter.GetLength();
        if (position >= length) {
            written += 8192 - (position - length);
            break;
        }
        written += 8192;
    }
    EXPECT_EQ(written, 11034);
}

TEST(RateConverter, PositionCountsOutputFrames) {
    const RatePair ratios[] = {{8000, 11025}, {11025, 8000}, {44100, 8000}, {8000, 16000}};
    const int32_t seeks[] = {0, 1, 7, 39, 40, 8191, 8193, 20000, -5, -1000};
    for (const auto& rates : ratios) {
        SCOPED_TRACE(testing::Message() << rates.input << " -> " << rates.output);
        RateConverter converter(
            MemorySource::Make(Sine(rates.input, 440, 1e5, 50000), rates.input, 1), rates.output);
        EXPECT_EQ(converter.GetPosition(), 0);
        std::vector<Sample> block(8192);
        int32_t expected = 0;
        // The position counts output frames: 1 + 100 + 8192 + 5000 + 8192 + 3 = 21488 in the end.
        for (int count : {1, 100, 8192, 5000, 8192, 3}) {
            converter.Read(block.data(), count);
            expected += count;
            EXPECT_EQ(converter.GetPosition(), expected);
        }
        // Seek takes negative frames and frames far from the current place. The position reports
        // the requested frame exactly and then advances by what is read.
        for (int32_t frame : seeks) {
            converter.Seek(frame);
            EXPECT_EQ(converter.GetPosition(), frame) << "after Seek(" << frame << ")";
            converter.Read(block.data(), 777);
            EXPECT_EQ(converter.GetPosition(), frame + 777) << "after Seek(" << frame << ")";
        }
    }
}

TEST(RateConverter, SeekLandsOnTheSameSamplesAsReading) {
    // A steady 16-bit sine keeps every block at the same scale, so output after a seek must
    // equal the same frames read straight through from the start.
    struct Case {
        RatePair rates;
        int channels;
        int32_t seekTo;
    };
    const Case cases[] = {
        {{8000, 11025}, 1, 0},     {{8000, 11025}, 1, 1},    {{8000, 11025}, 2, 41},
        {{8000, 11025}, 1, 11001}, {{11025, 8000}, 1, 8190}, {{44100, 8000}, 2, 3333},
        {{8000, 16000}, 1, 16385},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rates.input << " -> " << c.rates.output << " seek " << c.seekTo);
        const auto input = Sine(c.rates.input, 700, 0x7FFF0 * 0.9, 40000, c.channels);
        RateConverter straight(MemorySource::Make(input, c.rates.input, c.channels),
                               c.rates.output);
        // Reads straight through to 3000 frames past the seek target, so the tail can be compared
        // with what the sought converter gives.
        const std::vector<Sample> all = ReadAll(straight, c.seekTo + 3000);
        RateConverter sought(MemorySource::Make(input, c.rates.input, c.channels), c.rates.output);
        // The 16384-sample scratch buffer holds 5000 frames of either channel count. Reading there
        // first means the seek starts from the middle of a block rather than from a fresh
        // converter.
        sought.Read(std::vector<Sample>(8192 * 2).data(), 5000);  // somewhere else first
        sought.Seek(c.seekTo);
        const std::vector<Sample> after = ReadAll(sought, 3000, 1000);
        // Output frame seekTo begins at sample seekTo × channels of the straight read.
        const std::vector<Sample> tail(
            all.begin() + static_cast<std::ptrdiff_t>(c.seekTo) * c.channels, all.end());
        EXPECT_EQ(after, tail);
    }
}

TEST(RateConverter, SeekToZeroRepeatsTheStartForAnySignal) {
    // Here block shifts vary, so only frame 0 is checked. The output read after Seek(0), in chunks
    // of 999, must equal the first 12000 frames read since construction.
    const auto input = NoiseOfChangingLevel(20000, 2);
    RateConverter converter(MemorySource::Make(input, 11025, 2), 8000);
    const std::vector<Sample> first = ReadAll(converter, 12000);
    converter.Seek(0);
    EXPECT_EQ(ReadAll(converter, 12000, 999), first);
}

// Amplitude of the sinusoid of `frequency` that best fits `samples` (channel `channel` of
// `channels`), and the level of what is left over relative to it, in dB.
struct Fit {
    double amplitude;
    double residualDb;
};

// A least-squares fit of a·cos + b·sin over frames first to first + count, using the 2 × 2 normal
// equations. The residual RMS is compared with the tone's RMS, amplitude ÷ √2. The floor at 1e-9
// keeps the logarithm finite when the fit is exact.
Fit FitSine(const std::vector<Sample>& samples, int channels, int channel, double rate,
            double frequency, int first, int count) {
    double cc = 0, ss = 0, cs = 0, yc = 0, ys = 0;
    for (int i = first; i < first + count; ++i) {
        const double w = 2.0 * std::numbers::pi * frequency * i / rate;
        const double y = samples[static_cast<size_t>(i) * channels + channel];
        cc += std::cos(w) * std::cos(w);
        ss += std::sin(w) * std::sin(w);
        cs += std::cos(w) * std::sin(w);
        yc += y * std::cos(w);
        ys += y * std::sin(w);
    }
    const double det = cc * ss - cs * cs;
    const double a = (yc * ss - ys * cs) / det;
    const double b = (ys * cc - yc * cs) / det;
    double residual = 0;
    for (int i = first; i < first + count; ++i) {
        const double w = 2.0 * std::numbers::pi * frequency * i / rate;
        const double e = samples[static_cast<size_t>(i) * channels + channel] - a * std::cos(w) -
                         b * std::sin(w);
        residual += e * e;
    }
    const double amplitude = std::hypot(a, b);
    const double residualRms = std::sqrt(residual / count);
    return {amplitude,
            20.0 * std::log10(std::max(residualRms, 1e-9) / (amplitude / std::sqrt(2.0)))};
}

TEST(RateConverter, SineKeepsFrequencyAndLevel) {
    // Level within 0.25 dB of the expected; everything that is not the tone (images, aliases,
    // rounding) at least `residualDb` below it. At the cutoff (fc × input rate ÷ 2) a
    // windowed-sinc filter passes half the amplitude.
    struct Case {
        RatePair rates;
        int channels;
        double frequency;
        double levelDb;
        double residualDb;
    };
    const Case cases[] = {
        {{8000, 11025}, 1, 1000, 0, -45},
        {{8000, 11025}, 2, 3000, 0, -45},
        {{11025, 8000}, 1, 1000, 0, -60},
        {{11025, 8000}, 1, 3000, 0, -60},
        {{44100, 8000}, 2, 440, 0, -60},
        {{44100, 8000}, 1, 2000, 0, -60},
        {{8000, 16000}, 1, 2000, 0, -45},
        {{48000, 44100}, 2, 15000, 0, -60},
        {{44100, 8000}, 1, 2950.7, -6.02, -60},
        {{11025, 8000}, 1, 3737.6, -6.02, -60},
        // The held cutoff past 12:1 keeps the tone upright, a little below unity gain.
        {{192000, 8000}, 1, 500, -1.16, -40},
    };
    // Half of the 16-bit full scale, in internal units, so neither the tone nor the filter's
    // overshoot reaches the limit.
    const double amplitude = 0x7FFF0 * 0.5;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rates.input << " -> " << c.rates.output << " at "
                                        << c.frequency << " Hz");
        // One second of input, because its frame count is the input rate.
        const auto input = Sine(c.rates.input, c.frequency, amplitude, c.rates.input, c.channels);
        RateConverter converter(MemorySource::Make(input, c.rates.input, c.channels),
                                c.rates.output);
        // The steps of M ÷ L input frames play the tone back at f × M ÷ (L × R), which the
        // choice of L keeps within 0.1 % of f.
        const double produced = c.frequency * static_cast<double>(converter.InputStep()) *
                                c.rates.output /
                                (converter.Phases() * static_cast<double>(c.rates.input));
        EXPECT_NEAR(produced / c.frequency, 1.0, 0.001);
        const int frames = static_cast<int>(c.rates.output) * 3 / 4;
        const std::vector<Sample> out = ReadAll(converter, frames);
        for (int ch = 0; ch < c.channels; ++ch) {
            const Fit fit =
                FitSine(out, c.channels, ch, c.rates.output, produced, 200, frames - 400);
            EXPECT_NEAR(20.0 * std::log10(fit.amplitude / amplitude), c.levelDb, 0.25);
            EXPECT_LT(fit.residualDb, c.residualDb);
        }
    }
}

TEST(RateConverter, StopbandToneIsRemovedBeforeItAliases) {
    // Tones above the output's Nyquist frequency would fold back into the band; the filter
    // must take them down by at least the stated number of dB.
    struct Case {
        RatePair rates;
        double frequency;
        double attenuationDb;
    };
    const Case cases[] = {
        {{44100, 8000}, 6000, 45},
        {{44100, 8000}, 12000, 60},
        {{11025, 8000}, 4800, 50},
        {{48000, 44100}, 23500, 45},
    };
    const double amplitude = 0x7FFF0 * 0.5;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rates.input << " -> " << c.rates.output << " at "
                                        << c.frequency << " Hz");
        const auto input = Sine(c.rates.input, c.frequency, amplitude, c.rates.input);
        RateConverter converter(MemorySource::Make(input, c.rates.input, 1), c.rates.output);
        // Half a second of output. Tones above the output's Nyquist frequency, such as 6000 Hz
        // against 4000 Hz for an 8000 Hz output, must leave only a small RMS.
        const int frames = static_cast<int>(c.rates.output) / 2;
        const std::vector<Sample> out = ReadAll(converter, frames);
        double energy = 0;
        // Everything left in the output counts as leakage, because no fit is needed when no tone
        // should remain. The first and last 200 frames are left out.
        for (int i = 200; i < frames - 200; ++i) energy += static_cast<double>(out[i]) * out[i];
        const double rms = std::sqrt(energy / (frames - 400));
        EXPECT_LT(20.0 * std::log10(rms / (amplitude / std::sqrt(2.0))), -c.attenuationDb);
    }
}

}  // namespace
