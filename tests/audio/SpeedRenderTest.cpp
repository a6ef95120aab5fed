#include "audio/SpeedRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "audio/MemorySink.h"
#include "audio/MemorySource.h"
#include "audio/SpeedChanger.h"
#include "audio/StretchMatcher.h"

namespace {

using audio::CopyResult;
using audio::RenderAtSpeed;
using audio::Sample;
using testing_support::MemorySink;
using testing_support::MemorySource;

// Frame i of the recording holds 16 × i: where output came from can be read off its samples.
std::vector<Sample> Ramp(int frames, int channels = 1) {
    std::vector<Sample> samples;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) samples.push_back(16 * i);
    return samples;
}

// The output is the recording's length divided by the speed, in whole segments (100 frames
// at 8000 Hz, 551 at 44.1 kHz), whichever way and however fast it plays.
TEST(RenderAtSpeed, LastsTheRecordingDividedByTheSpeed) {
    struct Case {
        int rate;
        int channels;
        int frames;
        double startSpeed;
        double endSpeed;
        int32_t glideTicks;
        double expected;  // frames
    };
    const Case cases[] = {
        {8000, 1, 32000, 1.0, 1.0, 0, 32000},
        {8000, 1, 32000, 0.5, 0.5, 0, 64000},
        {8000, 1, 32000, 1.5, 1.5, 0, 21333},
        {8000, 1, 32000, 3.0, 3.0, 0, 10667},
        {8000, 1, 32000, 6.0, 6.0, 0, 5333},
        {8000, 1, 32000, 8.0, 8.0, 0, 4000},
        {8000, 1, 32000, 64.0, 64.0, 0, 500},
        {8000, 1, 32000, 0.05, 0.05, 0, 640000},
        {8000, 1, 32000, -1.0, -1.0, 0, 32000},
        {8000, 1, 32000, -2.0, -2.0, 0, 16000},
        {44100, 2, 88200, 1.5, 1.5, 0, 58800},
        {44100, 2, 88200, -8.0, -8.0, 0, 11025},
        // 1.5 gliding to 8 over 1 s of output covers about 4.75 s of recording (the step
        // changes once a segment, so a little less), the rest at 8.
        {8000, 1, 80000, 1.5, 8.0, 10000, 8000 + (80000 - 38000) / 8.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz × " << c.channels << ", " << c.startSpeed
                                        << " to " << c.endSpeed);
        MemorySink sink(static_cast<uint32_t>(c.rate), c.channels);
        const auto recording = MemorySource::Make(Ramp(c.frames, c.channels), c.rate, c.channels);
        ASSERT_EQ(RenderAtSpeed(recording, sink, c.glideTicks, c.endSpeed, c.startSpeed),
                  CopyResult::kCopied);
        const int segment = std::clamp(c.rate / 80, 20, 2730);
        EXPECT_NEAR(sink.FramesWritten(), c.expected, (c.glideTicks > 0 ? 2 : 1) * segment);
        EXPECT_EQ(sink.FramesWritten() % segment, 0u) << "whole segments";
    }
}

// Played forwards, the output begins with the recording's start and, at speed 1, is the
// recording; played backwards, its last segment fades into the recording's first one.
TEST(RenderAtSpeed, KeepsBothEndsOfTheRecording) {
    const auto recording = MemorySource::Make(Ramp(32000), 8000, 1);
    MemorySink forward(8000, 1);
    ASSERT_EQ(RenderAtSpeed(recording, forward, 0, 1.0, 1.0), CopyResult::kCopied);
    ASSERT_EQ(forward.samples.size(), 32000u);
    for (size_t i = 0; i < forward.samples.size(); ++i)
        ASSERT_NEAR(forward.samples[i], 16 * static_cast<Sample>(i), 8) << i;

    MemorySink backward(8000, 1);
    ASSERT_EQ(RenderAtSpeed(recording, backward, 0, -1.0, -1.0), CopyResult::kCopied);
    ASSERT_EQ(backward.samples.size(), 32000u);
    // The first segment plays the recording's last 100 frames, the last one fades in its
    // first 100 frames, from where within the search range they best continue the stretch
    // before (on a ramp that is the end of the range nearest to it).
    EXPECT_NEAR(backward.samples.front(), 16 * 31900, 2);
    const int search = audio::StretchMatcher(8000, 100, 1).SearchFrames();
    EXPECT_NEAR(backward.samples.back(), 16 * 99, 16 * (2 + search));
}

TEST(RenderAtSpeed, RefusesWhatItCannotPlay) {
    struct Case {
        const char* name;
        audio::AudioSourcePtr recording;
        int sinkChannels;
        double speed;
        CopyResult result;
    };
    const Case cases[] = {
        {"no recording", nullptr, 1, 1.0, CopyResult::kNoSource},
        {"an invalid recording", MemorySource::Make(Ramp(100), 0, 1), 1, 1.0,
         CopyResult::kNoSource},
        {"a speed whose step is no frame", MemorySource::Make(Ramp(800), 8000, 1), 1, 0.006,
         CopyResult::kUnconvertible},
        {"speed 0", MemorySource::Make(Ramp(800), 8000, 1), 1, 0.0, CopyResult::kUnconvertible},
        {"beyond 64 times", MemorySource::Make(Ramp(800), 8000, 1), 1, -65.0,
         CopyResult::kUnconvertible},
        {"another channel count", MemorySource::Make(Ramp(800), 8000, 1), 2, 1.0,
         CopyResult::kUnconvertible},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySink sink(8000, c.sinkChannels);
        EXPECT_EQ(RenderAtSpeed(c.recording, sink, 0, c.speed, c.speed), c.result);
        EXPECT_EQ(sink.FramesWritten(), 0u);
    }
    EXPECT_FALSE(
        audio::SpeedChanger(MemorySource::Make(Ramp(800), 8000, 1), 0, 1.0, 0.006).IsValid());
}

}  // namespace
