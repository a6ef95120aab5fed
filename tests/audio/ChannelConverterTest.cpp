#include "audio/ChannelConverter.h"

#include <gtest/gtest.h>

#include <vector>

#include "audio/MemorySource.h"

namespace {

using audio::ChannelConverter;
using audio::Sample;
using testing_support::MemorySource;
using testing_support::ReadAll;

TEST(ChannelConverter, MapsToMonoAndStereo) {
    struct Case {
        const char* name;
        int from;
        int to;
        std::vector<Sample> input;
        std::vector<Sample> expected;
    };
    const Case cases[] = {
        {"mono to stereo doubles each sample", 1, 2, {1, -2, 3}, {1, 1, -2, -2, 3, 3}},
        {"stereo to mono keeps the left channel", 2, 1, {1, 100, -2, 200, 3, 300}, {1, -2, 3}},
        {"four channels to mono keep the first",
         4,
         1,
         {1, 10, 20, 30, -2, 11, 21, 31, 3, 12, 22, 32},
         {1, -2, 3}},
        {"three channels to stereo keep the first two",
         3,
         2,
         {1, 10, 20, -2, 11, 21, 3, 12, 22},
         {1, 10, -2, 11, 3, 12}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ChannelConverter converter(MemorySource::Make(c.input, 11025, c.from, 0x3F800), c.to);
        ASSERT_TRUE(converter.IsValid());
        EXPECT_EQ(converter.Channels(), c.to);
        EXPECT_EQ(converter.SampleRate(), 11025u);
        EXPECT_EQ(converter.FullScale(), 0x3F800u);
        // Two frames past the end show that missing input stays silence.
        std::vector<Sample> expected = c.expected;
        expected.resize(expected.size() + 2 * c.to, 0);
        EXPECT_EQ(ReadAll(converter, 5), expected);
    }
}

TEST(ChannelConverter, OtherPairsAreInvalidAndSilent) {
    struct Case {
        int from;
        int to;
    };
    const Case cases[] = {{1, 1}, {2, 2}, {3, 3}, {1, 3}, {2, 4}, {4, 3}, {2, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        ChannelConverter converter(MemorySource::Make(std::vector<Sample>(30, 9), 8000, c.from),
                                   c.to);
        EXPECT_FALSE(converter.IsValid());
        std::vector<Sample> out(static_cast<size_t>(converter.Channels()) * 4, 5);
        converter.Read(out.data(), 4);
        EXPECT_EQ(out, std::vector<Sample>(out.size(), 0));
    }
}

TEST(ChannelConverter, PositionsAndLengthAreTheInnerSources) {
    std::vector<Sample> input(2 * 20000);
    for (size_t i = 0; i < input.size(); ++i) input[i] = static_cast<Sample>(i);
    auto inner = MemorySource::Make(input, 8000, 2);
    ChannelConverter converter(inner, 1);
    EXPECT_EQ(converter.GetLength(), 20000);

    // One read longer than a block still maps every frame.
    std::vector<Sample> out(12000);
    converter.Read(out.data(), 12000);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[11999], 2 * 11999);
    EXPECT_EQ(converter.GetPosition(), 12000);
    EXPECT_EQ(inner->GetPosition(), 12000);

    converter.Seek(19999);
    EXPECT_EQ(inner->GetPosition(), 19999);
    converter.Read(out.data(), 2);
    EXPECT_EQ(out[0], 2 * 19999);
    EXPECT_EQ(out[1], 0);
    EXPECT_EQ(converter.GetPosition(), 20001);
}

}  // namespace
