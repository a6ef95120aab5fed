/*
 * Checks that ScaleMixerValue maps a level in 0..65535 onto a control's own min..max range,
 * rounding to the nearest step.
 */
#include "platform/audio/Mixer.h"

#include <gtest/gtest.h>

namespace {

TEST(ScaleMixerValue, MapsTheFullRangeOntoTheControlsOwnRangeRounding) {
    struct Case {
        uint16_t value;
        long min;
        long max;
        long expected;
    };
    // The result is min plus value*(max-min)/65535, rounded. For example, 32768 onto -6400..0
    // gives -6400 + 3200.02, which rounds to -3200.
    const Case cases[] = {
        {0, 0, 31, 0},
        {65535, 0, 31, 31},
        {51264, 0, 31, 24},  // 24.25
        {32768, 0, 31, 16},  // 15.5002 rounds up
        {32767, 0, 31, 15},  // 15.4998 rounds down
        {0, -6400, 0, -6400},
        {65535, -6400, 0, 0},
        {32768, -6400, 0, -3200},
        {1424, 0, 255, 6},  // 5.54
        {65535, 0, 2147483647L, 2147483647L},
        {40000, 7, 7, 7},    // a control with one setting
        {40000, 10, 0, 10},  // a reversed range gives its minimum
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " onto " << c.min << ".." << c.max);
        EXPECT_EQ(platform::audio::ScaleMixerValue(c.value, c.min, c.max), c.expected);
    }
}

}  // namespace
