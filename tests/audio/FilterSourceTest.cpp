/*
 * Checks that each filter built over a null inner source reports itself invalid yet still gives
 * its own format: the rate converter its target rate, the channel converter its channel count, and
 * the level limiter its target as full scale. Reads give silence, and seek, position and length
 * all stay at zero.
 */
#include "audio/FilterSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "audio/ChannelConverter.h"
#include "audio/LevelLimiter.h"
#include "audio/RateConverter.h"

namespace {

using audio::Sample;

TEST(FilterSource, WithoutAnInnerSourceIsInvalidAndSilent) {
    struct Case {
        const char* name;
        std::shared_ptr<audio::FilterSource> filter;
        uint32_t rate;
        uint32_t fullScale;
        int channels;
    };
    const Case cases[] = {
        {"rate converter", std::make_shared<audio::RateConverter>(nullptr, 8000), 8000, 0x200000,
         1},
        {"channel converter", std::make_shared<audio::ChannelConverter>(nullptr, 2), 44100,
         0x200000, 2},
        {"level limiter", std::make_shared<audio::LevelLimiter>(nullptr, 0x7FFF0), 44100, 0x7FFF0,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(c.filter->IsValid());
        EXPECT_EQ(c.filter->SampleRate(), c.rate);
        EXPECT_EQ(c.filter->FullScale(), c.fullScale);
        EXPECT_EQ(c.filter->Channels(), c.channels);
        // The buffer starts filled with 11, so a Read that wrote nothing would fail the silence
        // check below.
        std::vector<Sample> out(static_cast<size_t>(c.channels) * 50, 11);
        c.filter->Read(out.data(), 50);
        EXPECT_EQ(out, std::vector<Sample>(out.size(), 0));
        c.filter->Seek(100);
        EXPECT_EQ(c.filter->GetPosition(), 0);
        EXPECT_EQ(c.filter->GetLength(), 0);
    }
}

}  // namespace
