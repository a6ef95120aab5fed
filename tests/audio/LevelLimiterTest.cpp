/*
 * Tests a limiter that scales an inner source block by block so its peaks stay at or below a
 * target level. They pin the block size, the block gain as a fixed-point factor with 1 << 24 as
 * unity, and the reported format. They also cover a gain that glides down ahead of a loud block
 * and back up after it, a three-block read-ahead seen in the inner source's position but not the
 * limiter's, and seeking. A last test puts the limiter behind the rate converter, where only
 * overshoot may change.
 */
#include "audio/LevelLimiter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <memory>
#include <random>
#include <vector>

#include "audio/MemorySource.h"
#include "audio/RateConverter.h"

namespace {

using audio::LevelLimiter;
using audio::Sample;
using testing_support::MemorySource;
using testing_support::ReadAll;
using testing_support::Sine;

// Peak level every limiter here is built with; also the full scale it reports when the inner full
// scale is below 0x400000.
constexpr uint32_t kTarget = 0x7FFF0;
// One in the limiter's gain scale, with 24 fractional bits.
constexpr int32_t kUnity = 1 << 24;

TEST(LevelLimiter, BlockIsAThirtyFifthOfASecondWithinLimits) {
    // Frames are rate ÷ 35 truncated, so 8000 gives 228 and 44100 gives 1260; very low rates are
    // held at 20 frames and 300000 (8571 by the division) at 8192.
    const std::pair<int64_t, int> cases[] = {
        {8000, 228}, {11025, 315}, {44100, 1260}, {700, 20}, {1, 20}, {300000, 8192},
    };
    for (const auto& [rate, frames] : cases) {
        SCOPED_TRACE(rate);
        LevelLimiter limiter(MemorySource::Make({}, rate, 1, 0xFFFE0), kTarget);
        EXPECT_EQ(limiter.BlockFrames(), frames);
    }
}

TEST(LevelLimiter, BlockGainBringsThePeakToTheTarget) {
    struct Case {
        uint32_t peak;
        uint32_t target;
        int32_t gain;
    };
    // Unity while the peak is within the target; above it, the expected gains never exceed target
    // ÷ peak × unity, so a scaled peak cannot pass the target; a zero target gives zero gain.
    const Case cases[] = {
        {0, kTarget, kUnity},
        {kTarget, kTarget, kUnity},
        {kTarget + 1, kTarget, 16776704},
        {2 * kTarget, kTarget, 8388096},  // just under one half
        {0x80000000u, kTarget, 3584},
        {0xFFFFFFFFu, 0x200000, 8192},  // no overflow with a large target
        {5, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "peak " << c.peak << " target " << c.target);
        EXPECT_EQ(LevelLimiter::BlockGain(c.peak, c.target), c.gain);
    }
}

TEST(LevelLimiter, ReportsFormatAndValidity) {
    struct Case {
        const char* name;
        int64_t innerRate;
        uint32_t innerFullScale;
        int channels;
        bool valid;
        uint32_t fullScale;
    };
    // From an inner full scale of 0x400000 the limiter reports 0x3FFFFF, below it the target; the
    // case with rate zero is invalid and must read silence.
    const Case cases[] = {
        {"inner full scale below 0x400000", 8000, 0x3FFFFF, 2, true, kTarget},
        {"inner full scale 0x400000", 8000, 0x400000, 1, true, 0x3FFFFF},
        {"invalid inner source", 0, 0xFFFE0, 1, false, kTarget},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LevelLimiter limiter(MemorySource::Make(std::vector<Sample>(1000, 0x100000), c.innerRate,
                                                c.channels, c.innerFullScale),
                             kTarget);
        EXPECT_EQ(limiter.IsValid(), c.valid);
        EXPECT_EQ(limiter.FullScale(), c.fullScale);
        EXPECT_EQ(limiter.Channels(), c.channels);
        if (!c.valid) {
            std::vector<Sample> out(10, 3);
            limiter.Read(out.data(), 10);
            EXPECT_EQ(out, std::vector<Sample>(10, 0));
        }
    }
}

TEST(LevelLimiter, StreamWithinTheTargetPassesUnchanged) {
    // The sine's amplitude equals the target, so every block keeps unity gain and the output
    // matches sample for sample.
    const auto input = Sine(8000, 440, kTarget, 20000, 2);
    LevelLimiter limiter(MemorySource::Make(input, 8000, 2, 0xFFFE0), kTarget);
    EXPECT_EQ(ReadAll(limiter, 20000, 1000), input);
}

// Gain of every frame of a constant signal, as output ÷ input.
std::vector<double> GainsOf(const std::vector<Sample>& in, const std::vector<Sample>& out) {
    std::vector<double> gains(in.size());
    // Every input in these tests is a nonzero constant, so the division is defined.
    for (size_t i = 0; i < in.size(); ++i) gains[i] = static_cast<double>(out[i]) / in[i];
    return gains;
}

TEST(LevelLimiter, GainGlidesDownBeforeALoudBlockAndBackUpAfterIt) {
    // At 8000 Hz a block is 228 frames. Blocks 6 and 7 are at twice the target; the rest is
    // within it.
    const int block = 228;
    const Sample quiet = 0x30000;
    const Sample loud = 2 * kTarget;
    std::vector<Sample> input(static_cast<size_t>(14) * block, quiet);
    std::fill(input.begin() + 6 * block, input.begin() + 8 * block, loud);
    LevelLimiter limiter(MemorySource::Make(input, 8000, 1, 0xFFFE0), kTarget);
    const std::vector<Sample> out = ReadAll(limiter, 14 * block, 100);
    const std::vector<double> gain = GainsOf(input, out);
    auto at = [&](int blockIndex, int frame) { return gain[blockIndex * block + frame]; };

    // These blocks lie more than two blocks before the loud ones and pass at unity.
    for (int i = 0; i < 4 * block; ++i) ASSERT_EQ(out[i], input[i]) << "frame " << i;
    // Two blocks ahead the average of the four gains starts the descent (to 7/8) ...
    for (int i = 4 * block + 1; i < 6 * block; ++i) ASSERT_LE(gain[i], gain[i - 1]) << i;
    // 0.875 is (1 + 1 + 1 + 0.5) ÷ 4: one of the four averaged block gains is the loud block's one
    // half.
    EXPECT_NEAR(at(4, block - 1), 0.875, 0.002);
    // ... and one block ahead the gain glides to the loud block's gain, reaching it exactly.
    EXPECT_NEAR(at(5, block - 1), 0.5, 0.002);
    // The gain just under one half scales 2 × 0x7FFF0 to 524239, just below the target of 524272.
    for (int i = 6 * block; i < 8 * block; ++i) ASSERT_EQ(out[i], 524239) << "frame " << i;
    // Afterwards it rises over two blocks and then passes the signal unchanged again.
    for (int i = 8 * block + 1; i < 10 * block; ++i) ASSERT_GE(gain[i], gain[i - 1]) << i;
    EXPECT_NEAR(at(8, block - 1), 0.875, 0.002);
    for (int i = 10 * block; i < 14 * block; ++i) ASSERT_EQ(out[i], input[i]) << "frame " << i;
}

TEST(LevelLimiter, OutputNeverExceedsTheTarget) {
    // Noise whose level changes every 500 frames, up to four times the target, on two
    // channels with different levels.
    const uint32_t levels[] = {kTarget / 2,      4 * kTarget, kTarget,
                               2 * kTarget + 17, 100,         3 * kTarget};
    std::mt19937 random(3);
    const int frames = 20000;
    std::vector<Sample> input(static_cast<size_t>(frames) * 2);
    for (size_t i = 0; i < input.size(); ++i) {
        // Shifting by i % 2 halves the level on the second channel, and i / 2 / 500 moves to the
        // next level every 500 frames.
        const auto level =
            static_cast<int32_t>(levels[(i / 2 / 500) % std::size(levels)] >> (i % 2));
        input[i] = std::uniform_int_distribution<int32_t>(-level, level)(random);
    }
    LevelLimiter limiter(MemorySource::Make(input, 44100, 2, 0x400000), kTarget);
    const std::vector<Sample> out = ReadAll(limiter, frames, 3000);
    for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_LE(std::abs(out[i]), static_cast<int32_t>(kTarget)) << "sample " << i;
        // The split multiplication rounds down, so a tiny negative sample can grow by 1 or 2.
        ASSERT_LE(std::abs(out[i]), std::abs(input[i]) + 2) << "sample " << i;
    }
}

TEST(LevelLimiter, PositionLagsTheInnerSourceByThreeBlocks) {
    auto inner = MemorySource::Make(Sine(8000, 300, 2.0 * kTarget, 10000), 8000, 1, 0xFFFE0);
    LevelLimiter limiter(inner, kTarget);
    // Building the limiter already draws three 228-frame blocks from the inner source, yet the
    // limiter's own position still reads 0.
    EXPECT_EQ(inner->GetPosition(), 3 * 228);
    EXPECT_EQ(limiter.GetPosition(), 0);
    EXPECT_EQ(limiter.GetLength(), 10000);
    std::vector<Sample> block(8192);
    int32_t expected = 0;
    // Reads below, at and above one block, up to the buffer's 8192, each move the position by
    // exactly the frames read.
    for (int count : {1, 227, 228, 500, 8192}) {
        limiter.Read(block.data(), count);
        expected += count;
        EXPECT_EQ(limiter.GetPosition(), expected);
    }
    // Seek(-300) must report -300, so the position is expected as given, not clamped at zero.
    for (int32_t frame : {0, 5000, -300, 9999}) {
        limiter.Seek(frame);
        EXPECT_EQ(limiter.GetPosition(), frame) << "after Seek(" << frame << ")";
    }
}

TEST(LevelLimiter, SeekStartsAfreshAtTheFrame) {
    const auto input = Sine(8000, 300, 1.5 * kTarget, 30000);
    for (int32_t frame : {0, 1234, 20000}) {
        SCOPED_TRACE(frame);
        LevelLimiter limiter(MemorySource::Make(input, 8000, 1, 0xFFFE0), kTarget);
        ReadAll(limiter, 7000);
        limiter.Seek(frame);
        auto inner = MemorySource::Make(input, 8000, 1, 0xFFFE0);
        inner->Seek(frame);
        LevelLimiter fresh(inner, kTarget);
        // A limiter that has read 7000 frames and then seeks must match a new limiter whose inner
        // source starts at that frame, read here in 333-frame pieces against one call, so no
        // earlier gain may carry past the seek.
        EXPECT_EQ(ReadAll(limiter, 5000, 333), ReadAll(fresh, 5000));
    }
}

TEST(LevelLimiter, AfterARateConverterOnlyOvershootIsLimited) {
    // A 16-bit source through the rate converter claims twice its full scale, so it is always
    // limited; where its peaks stay within the 16-bit range nothing changes.
    std::vector<Sample> input = Sine(8000, 500, kTarget * 0.9, 24000);
    // A full-scale square wave in the middle overshoots in the filter.
    for (int i = 12000; i < 13000; ++i)
        input[i] = (i / 8) % 2 ? kTarget : -static_cast<Sample>(kTarget);
    auto converted = [&] {
        // With no full scale given, the converter over this source reports 0xFFFE0, which the
        // assertion below relies on.
        return std::make_shared<audio::RateConverter>(MemorySource::Make(input, 8000, 1), 11025);
    };
    auto reference = converted();
    ASSERT_EQ(reference->FullScale(), 0xFFFE0u);
    const std::vector<Sample> plain = ReadAll(*reference, 30000);
    LevelLimiter limiter(converted(), kTarget);
    const std::vector<Sample> out = ReadAll(limiter, 30000);

    const int block = limiter.BlockFrames();  // 315 at 11025 Hz
    // The burst's frames at 11025 Hz: 12000 × 11025 ÷ 8000 = 16537 and 13000 × 11025 ÷ 8000 =
    // 17915.
    const int burstStart = 12000 * 11025 / 8000;
    const int burstEnd = 13000 * 11025 / 8000;
    bool overshoot = false;
    for (int i = 0; i < 30000; ++i) {
        overshoot = overshoot || std::abs(plain[i]) > static_cast<int32_t>(kTarget);
        ASSERT_LE(std::abs(out[i]), static_cast<int32_t>(kTarget)) << "frame " << i;
        // More than three blocks (945 frames) from the burst the peaks stay within the target, so
        // the limiter must copy the converter's output exactly.
        if (i < burstStart - 3 * block || i >= burstEnd + 3 * block) {
            ASSERT_EQ(out[i], plain[i]) << "frame " << i;
        }
    }
    // Without an overshoot in the converter's output the limiter would have had nothing to change.
    EXPECT_TRUE(overshoot) << "the burst must overshoot for this test to mean anything";
}

}  // namespace
