/*
 * Checks that FormatTicksShort writes a sign (space or minus) and then
 * hours:minutes:seconds.tenths, rounding halves away from zero, both into a caller's buffer and as
 * a returned string; a short buffer gets a cut, terminated text.
 */
#include "audio/TimeFormat.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

using audio::FormatTicksShort;

struct FormatCase {
    int64_t ticks;
    const char* text;
};

TEST(FormatTicksShort, Table) {
    const FormatCase cases[] = {
        {899600, " 0:01:30.0"},
        {899400, " 0:01:29.9"},
        {-15000, "-0:00:01.5"},
        {360000000, " 10:00:00.0"},
        {0, " 0:00:00.0"},
        {499, " 0:00:00.0"},
        {500, " 0:00:00.1"},   // halves round up
        {-500, "-0:00:00.1"},  // ... away from zero
        {-499, "-0:00:00.0"},  // the sign stays even when the time rounds to zero
        {599500, " 0:01:00.0"},
        {35999500, " 1:00:00.0"},  // rounding carries into the hours
        {3600000000LL, " 100:00:00.0"},
        {std::numeric_limits<int64_t>::min(), "-256204778801:31:17.6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ticks);
        char text[audio::kShortTimeTextSize];
        // Filling with 'x' makes a missing terminator fail the string comparison.
        std::memset(text, 'x', sizeof text);
        const int written = FormatTicksShort(c.ticks, text);
        EXPECT_STREQ(text, c.text);
        // The return value counts the characters after the sign: " 0:01:30.0" gives 9.
        EXPECT_EQ(written, static_cast<int>(std::strlen(c.text)) - 1);  // after the sign
        EXPECT_EQ(FormatTicksShort(c.ticks), c.text);
    }
}

TEST(FormatTicksShort, CutsToASmallBuffer) {
    char text[5];
    // Only "-0:0" and its terminator fit, yet the full length is still returned.
    EXPECT_EQ(FormatTicksShort(-15000, text), 9);
    EXPECT_STREQ(text, "-0:0");
    EXPECT_EQ(FormatTicksShort(-15000, std::span<char>()), 9);
}

}  // namespace
