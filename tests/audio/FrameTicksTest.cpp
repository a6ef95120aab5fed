/*
 * Table tests pin the conversion between frame counts and ticks of one ten-thousandth of a second,
 * as frames × 10000 ÷ rate and ticks × rate ÷ 10000, truncated toward zero, with zero for a zero
 * or negative rate. A sweep then checks both against the plain 64-bit quotient, and a last test
 * checks the largest 32-bit frame count.
 */
#include "audio/FrameTicks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace {

using audio::FramesToTicks;
using audio::TicksToFrames;

struct ConversionCase {
    int64_t value;
    int64_t rate;
    int64_t expected;
};

TEST(FrameTicks, FramesToTicksTable) {
    const ConversionCase cases[] = {
        {0, 8000, 0},
        {8000, 8000, 10000},
        {1, 8000, 1},   // 1.25 ticks, rounded toward zero
        {7, 8000, 8},   // 8.75
        {1, 44100, 0},  // less than a tick
        {44100LL * 3600, 44100, 36000000},
        {4000000000LL, 44100, 907029478},  // the unsplit product would not fit in 32 bits
        {-40, 8000, -50},
        {-7, 8000, -8},  // toward zero, like the positive side
        {100, 0, 0},
        {100, -8000, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " frames at " << c.rate);
        EXPECT_EQ(FramesToTicks(c.value, c.rate), c.expected);
    }
}

TEST(FrameTicks, TicksToFramesTable) {
    const ConversionCase cases[] = {
        {0, 8000, 0},
        {10000, 8000, 8000},
        {5001, 8000, 4000},  // 4000.8 frames
        {15000, 44100, 66150},
        {1, 8000, 0},
        {36000000, 8000, 28800000},
        {360000000, 192000, 6912000000LL},
        {-15000, 8000, -12000},
        {-1, 8000, 0},
        {10000, 0, 0},
        {10000, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " ticks at " << c.rate);
        EXPECT_EQ(TicksToFrames(c.value, c.rate), c.expected);
    }
}

// The split division must give exactly the undivided quotient wherever that can be computed.
TEST(FrameTicks, SplitDivisionMatchesExactQuotient) {
    const int64_t rates[] = {1, 7, 8000, 11025, 22050, 44100, 48000, 192000};
    for (const int64_t rate : rates) {
        // The stride of 987654321 plus the rate gives about 2200 values per rate over ±2^40,
        // landing on varied remainders.
        for (int64_t value = -(int64_t{1} << 40); value <= (int64_t{1} << 40);
             value += 987654321 + rate) {
            SCOPED_TRACE(testing::Message() << value << " at " << rate);
            // Up to 2^40 × 192000 stays far below 2^63, so the reference expressions cannot
            // overflow.
            ASSERT_EQ(FramesToTicks(value, rate), value * 10000 / rate);
            ASSERT_EQ(TicksToFrames(value, rate), value * rate / 10000);
        }
    }
}

TEST(FrameTicks, LargestStreamPositionsConvertWithoutOverflow) {
    const int64_t maxFrames = std::numeric_limits<uint32_t>::max();
    EXPECT_EQ(FramesToTicks(maxFrames, 1), maxFrames * 10000);
    // 4294967295 × 10000 ÷ 8000 = 5368709118.75, truncated to 5368709118; back the other way,
    // 5368709119 × 8000 ÷ 10000 = 4294967295.2 gives the largest frame count.
    EXPECT_EQ(FramesToTicks(maxFrames, 8000), 5368709118);
    EXPECT_EQ(TicksToFrames(5368709119, 8000), maxFrames);
}

}  // namespace
