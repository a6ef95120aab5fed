/*
 * Checks that each source converter returns its input unchanged when the input already matches the
 * target or is invalid, and otherwise wraps it in a single filter whose inner source is that
 * input. A table of cases runs one converter per row, and KindOf classifies the result by pointer
 * identity and dynamic type. Adapt chains the channel, rate and level converters in that order,
 * and the second test checks the resulting nesting from the outside in.
 */
#include "audio/SourceConverter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/ChannelConverter.h"
#include "audio/ChannelSourceConverter.h"
#include "audio/LevelLimiter.h"
#include "audio/LevelSourceConverter.h"
#include "audio/MemorySource.h"
#include "audio/RateConverter.h"
#include "audio/RateSourceConverter.h"

namespace {

using audio::AudioSourcePtr;
using audio::Sample;
using testing_support::MemorySource;

enum class Result { Same, Rate, Channels, Level };

// Identity with the input is tested first, so an unwrapped source reports Same. A result of none
// of the three filter types also reports Same.
Result KindOf(const AudioSourcePtr& result, const AudioSourcePtr& source) {
    if (result == source) return Result::Same;
    if (std::dynamic_pointer_cast<audio::RateConverter>(result)) return Result::Rate;
    if (std::dynamic_pointer_cast<audio::ChannelConverter>(result)) return Result::Channels;
    if (std::dynamic_pointer_cast<audio::LevelLimiter>(result)) return Result::Level;
    return Result::Same;
}

struct SourceSpec {
    int64_t rate;
    int channels;
    uint32_t fullScale;
};

AudioSourcePtr MakeSource(const SourceSpec& spec) {
    // The 2000 samples are shared across the channels, so a stereo source has 1000 frames. Rate,
    // channels and full scale come from the spec.
    return MemorySource::Make(std::vector<Sample>(2000, 160), spec.rate, spec.channels,
                              spec.fullScale);
}

TEST(SourceConverter, WrapsOnlyWhenThereIsSomethingToConvert) {
    const audio::RateSourceConverter toRate8000(8000);
    const audio::ChannelSourceConverter toMono(1);
    const audio::ChannelSourceConverter toStereo(2);
    const audio::ChannelSourceConverter toNone(0);
    const audio::ChannelSourceConverter toThree(3);
    const audio::LevelSourceConverter toLevel(0x7FFF0);
    struct Case {
        const char* name;
        const audio::SourceConverter& converter;
        SourceSpec source;
        Result result;
    };
    // Rows named invalid use a rate of 0 or −5, or no channels, and each expects the source back
    // as it was. Channel targets other than 1 or 2 leave the source alone. The level converter
    // wraps only when the source's full scale exceeds its target, as 0x7FFF1 against 0x7FFF0.
    const Case cases[] = {
        {"rate differs", toRate8000, {11025, 1, 0x7FFF0}, Result::Rate},
        {"rate differs, stereo", toRate8000, {44100, 2, 0x7FFF0}, Result::Rate},
        {"rate already right", toRate8000, {8000, 2, 0x7FFF0}, Result::Same},
        {"rate, invalid source", toRate8000, {0, 1, 0x7FFF0}, Result::Same},
        {"stereo to mono", toMono, {8000, 2, 0x7FFF0}, Result::Channels},
        {"mono to stereo", toStereo, {8000, 1, 0x7FFF0}, Result::Channels},
        {"already mono", toMono, {8000, 1, 0x7FFF0}, Result::Same},
        {"target 0", toNone, {8000, 2, 0x7FFF0}, Result::Same},
        {"three channels to mono", toMono, {8000, 3, 0x7FFF0}, Result::Channels},
        {"three channels to stereo", toStereo, {8000, 3, 0x7FFF0}, Result::Channels},
        {"mono to three channels: none converts", toThree, {8000, 1, 0x7FFF0}, Result::Same},
        {"channels, invalid source", toStereo, {8000, 0, 0x7FFF0}, Result::Same},
        {"full scale above the target", toLevel, {8000, 1, 0x7FFF1}, Result::Level},
        {"full scale at the target", toLevel, {8000, 1, 0x7FFF0}, Result::Same},
        {"full scale below the target", toLevel, {8000, 1, 0x3F800}, Result::Same},
        {"level, invalid source", toLevel, {-5, 1, 0xFFFE0}, Result::Same},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioSourcePtr source = MakeSource(c.source);
        const AudioSourcePtr result = c.converter.Apply(source);
        ASSERT_TRUE(result);
        EXPECT_EQ(KindOf(result, source), c.result);
        // Only wrapped results are checked further. The static cast assumes every wrapper derives
        // from FilterSource, and Inner must be the very source that was passed in.
        if (c.result != Result::Same) {
            EXPECT_TRUE(result->IsValid());
            EXPECT_EQ(std::static_pointer_cast<audio::FilterSource>(result)->Inner(), source);
        }
    }
    // A null source comes back as null rather than wrapped.
    EXPECT_EQ(toRate8000.Apply(nullptr), nullptr);
    EXPECT_EQ(toMono.Apply(nullptr), nullptr);
    EXPECT_EQ(toLevel.Apply(nullptr), nullptr);
}

AudioSourcePtr Adapt(AudioSourcePtr source, int channels, int64_t rate, uint32_t fullScale) {
    // Channels are converted first and the level last, so the limiter compares its target against
    // the full scale reported after the rate conversion.
    source = audio::ChannelSourceConverter(channels).Apply(source);
    source = audio::RateSourceConverter(rate).Apply(source);
    return audio::LevelSourceConverter(fullScale).Apply(source);
}

TEST(SourceConverter, ChainWrapsOnlyWhatDiffers) {
    // 48 kHz stereo into a 16-bit mono file at 48 kHz: only the channels change.
    const AudioSourcePtr stereo = MakeSource({48000, 2, 0x7FFF0});
    const AudioSourcePtr mono = Adapt(stereo, 1, 48000, 0x7FFF0);
    ASSERT_TRUE(std::dynamic_pointer_cast<audio::ChannelConverter>(mono));
    EXPECT_EQ(std::static_pointer_cast<audio::FilterSource>(mono)->Inner(), stereo);

    // A rate change doubles the claimed full scale, so the limiter follows it.
    const AudioSourcePtr source = MakeSource({11025, 2, 0x7FFF0});
    const AudioSourcePtr adapted = Adapt(source, 1, 8000, 0x7FFF0);
    // Each converter wraps the previous result, so the outermost filter is the last one applied:
    // the limiter around the rate converter, around the channel converter, around the original
    // source.
    auto limiter = std::dynamic_pointer_cast<audio::LevelLimiter>(adapted);
    ASSERT_TRUE(limiter);
    auto rate = std::dynamic_pointer_cast<audio::RateConverter>(limiter->Inner());
    ASSERT_TRUE(rate);
    EXPECT_TRUE(std::dynamic_pointer_cast<audio::ChannelConverter>(rate->Inner()));
    EXPECT_EQ(adapted->Channels(), 1);
    EXPECT_EQ(adapted->SampleRate(), 8000u);
    EXPECT_EQ(adapted->FullScale(), 0x7FFF0u);
    EXPECT_TRUE(adapted->IsValid());
}

}  // namespace
