/*
 * Checks the recorder that writes captured sound to a sink, and the peak-level helpers it uses,
 * against a virtual capture card whose clock the test advances. Rig::Run moves that clock and then
 * pumps the dispatcher, so each delivered block is handled in turn. The recorder's listener calls
 * are flattened into strings by CallLog, and whole call sequences are compared at once. The
 * recordings land in memory sinks, in wave files, or in two hand-made sinks that fail on write or
 * on finish. Most cases state their expected frames as slices of the fed 16-bit input, scaled to
 * internal samples.
 */
#include "audio/SoundRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ListenerCallLog.h"
#include "MemorySink.h"
#include "MemorySource.h"
#include "audio/PeakLevel.h"
#include "audio/WaveFile.h"
#include "platform/Dispatcher.h"
#include "platform/audio/virtual/VirtualAudioBackend.h"
#include "support/TestFolder.h"

namespace {

using audio::LevelRecord;
using audio::Sample;
using audio::SoundRecorder;
using platform::audio::VirtualAudioBackend;
using platform::audio::VirtualDeviceFaults;
using testing_support::MemorySink;
using Calls = std::vector<std::string>;
using State = SoundRecorder::State;

// Given to SetListener and to the call log, which receives the cookie of every listener call.
constexpr uint32_t kCookie = 0x5EC0;
constexpr int kLoud = 8192;  // 0 dB
constexpr int kQuiet = 100;  // −38 dB

// Every listener call as a line of text, so that a whole sequence compares at once:
// "waiting", "voice", "stopped", "position 1000", "levels 0 -15".
struct CallLog final : audio::RecorderListener, testing_support::ListenerCallLog {
    // The cookie is handed to the log base so that each Note can see it beside the cookie each
    // call brings.
    CallLog() : ListenerCallLog(kCookie) {}
    void VoiceStarted(uint32_t cookie) override { Note(cookie, "voice"); }
    void WaitingForVoice(uint32_t cookie) override { Note(cookie, "waiting"); }
    void Stopped(uint32_t cookie) override { Note(cookie, "stopped"); }
    void Position(uint32_t cookie, int64_t ticks) override { NotePosition(cookie, ticks); }
    void Levels(uint32_t cookie, const LevelRecord& levels) override { NoteLevels(cookie, levels); }
};

// A recorder on a virtual card whose clock the test moves.
struct Rig {
    // The listener is set before any Start, so the "waiting" and "position 0" that Start itself
    // reports are logged too.
    Rig() { recorder.SetListener(&log, kCookie); }

    // Input 0 is the one the recorder opens unless SetDevice picks another; the failure test
    // resets to SetDevice(0) for that reason.
    platform::audio::VirtualCaptureInput& Input() { return *backend.Capture(0); }
    // Moves the clock on by `ms` in steps of `stepMs`, handling what arrives after each step.
    void Run(int64_t ms, int64_t stepMs = 100) {
        // Run(250) advances 100, 100 and then 50 ms, so the clock ends exactly `ms` later even
        // when `stepMs` does not divide it.
        for (int64_t done = 0; done < ms; done += stepMs) {
            backend.Advance(std::min(stepMs, ms - done));
            // Pumping after every step hands each block to the recorder before the next arrives;
            // later tests skip the pump on purpose to let blocks pile up.
            dispatcher.Pump();
        }
    }
    // Takes the threshold before the hang time, the order most tests vary, and passes them to the
    // recorder in its own order: sink, hang, threshold, maximum.
    bool Start(const std::shared_ptr<MemorySink>& sink, int thresholdDb,
               int64_t hangTicks = SoundRecorder::kHangTicks,
               int64_t maximumTicks = SoundRecorder::kMaximumTicks) {
        return recorder.Start(sink, hangTicks, thresholdDb, maximumTicks);
    }

    // Members are built in declaration order, so the backend and dispatcher exist before the
    // recorder that takes them by reference, and outlive it on destruction.
    VirtualAudioBackend backend{2, 1};
    platform::Dispatcher dispatcher;
    CallLog log;
    SoundRecorder recorder{backend, dispatcher};
    // Holds a device opened past the recorder; declared last, it is released before the recorder
    // and backend go away.
    std::unique_ptr<platform::audio::CaptureDevice> heldElsewhere;
};

// Faults with one field set (designated initialisers would have to name every field).
template <class Set>
VirtualDeviceFaults Faults(Set set) {
    // Starts from default faults, and `set` changes the one field the case needs through a
    // reference.
    VirtualDeviceFaults faults;
    set(faults);
    return faults;
}

// `frames` frames of 16-bit input whose largest magnitude is `peak`, reached at `peakAt`; the
// other frames vary so that a frame out of place shows.
std::vector<int16_t> Block(int frames, int peak, int peakAt = 0) {
    std::vector<int16_t> block(static_cast<size_t>(frames));
    // With a peak of 0 the loop never runs and the block stays all zeros. For peak 100: frame 0
    // gets -11, frame 1 gets 48, frame 2 gets -85, frame 3 gets 122 % 101 = 21. Magnitudes never
    // pass `peak`.
    for (int i = 0; i < frames && peak > 0; ++i) {
        const int magnitude = (i * 37 + 11) % (peak + 1);
        block[static_cast<size_t>(i)] = static_cast<int16_t>(i % 2 ? magnitude : -magnitude);
    }
    // Overwriting one frame with +peak makes the block's peak exactly `peak` and places it where
    // the test wants the loud frame.
    if (peak > 0) block[static_cast<size_t>(peakAt)] = static_cast<int16_t>(peak);
    return block;
}

// `count` blocks of 800 frames (100 ms at 8000 Hz) of the given peak.
std::vector<int16_t> Blocks(int count, int peak) {
    std::vector<int16_t> all;
    for (int i = 0; i < count; ++i) {
        // The peak moves 97 frames on in each block, so the blocks differ and a misplaced block
        // changes the compared samples.
        const std::vector<int16_t> block = Block(800, peak, (i * 97) % 800);
        all.insert(all.end(), block.begin(), block.end());
    }
    return all;
}

std::vector<int16_t> Join(std::initializer_list<std::vector<int16_t>> parts) {
    std::vector<int16_t> all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Half-open range: Slice(v, 400, 800) is the second half of an 800-frame block.
std::vector<int16_t> Slice(const std::vector<int16_t>& samples, size_t from, size_t to) {
    return {samples.begin() + static_cast<std::ptrdiff_t>(from),
            samples.begin() + static_cast<std::ptrdiff_t>(to)};
}

// Takes left.size() frames, pairing left then right; `right` must hold at least as many samples.
std::vector<int16_t> Interleave(const std::vector<int16_t>& left,
                                const std::vector<int16_t>& right) {
    std::vector<int16_t> both;
    for (size_t i = 0; i < left.size(); ++i) {
        both.push_back(left[i]);
        both.push_back(right[i]);
    }
    return both;
}

// What a recorder writes for 16-bit input.
std::vector<Sample> Internal(const std::vector<int16_t>& samples) {
    std::vector<Sample> internal;
    // An internal sample is the 16-bit one times 16, so kLoud 8192 becomes 131072, which
    // PeakLevelDb reads as 0 dB.
    for (int16_t sample : samples) internal.push_back(Sample{sample} * 16);
    return internal;
}

TEST(PeakLevel, WholeDecibelsRelativeTo8192RoundedAwayFromZero) {
    struct Case {
        int peak16;  // 16-bit peak; internal samples are 16 times larger
        int db;
    };
    // 1375 and 1376 straddle -15.5 dB: 20·log10(1375/8192) is about -15.50 and rounds away to -16,
    // while 1376 gives about -15.495 and rounds to -15. A zero peak reads as -127.
    const Case cases[] = {
        {0, -127}, {1, -78},  {1375, -16}, {1376, -15}, {4096, -6},
        {8191, 0}, {8192, 0}, {9191, 1},   {16384, 6},  {32767, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peak16);
        EXPECT_EQ(audio::PeakLevelDb(static_cast<uint32_t>(c.peak16) * 16), c.db);
    }
    // An internal peak of 1 against 131072 is about -102.35 dB, which rounds to -102.
    EXPECT_EQ(audio::PeakLevelDb(1), -102) << "the smallest internal peak";
}

TEST(PeakLevel, ChannelPeaksAndTheOverallLevel) {
    struct Case {
        std::vector<Sample> frames;
        int channels;
        std::vector<int> levels;
        int overall;
    };
    const Case cases[] = {
        {{}, 0, {}, -127},
        {{16, -32768 * 16, 160}, 1, {12}, 12},         // the negated smallest sample counts
        {{-16, -16, -16}, 1, {-78}, -78},              // all below zero
        {{22000, 131072, -22016, 0}, 2, {-15, 0}, 0},  // louder of two channels
        {{131072, 22016, 0}, 3, {0, -15, -127}, 0},
        {{0, 0, 524272}, 3, {-127, -127, 12}, -127},  // only channels 0 and 1 decide
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.channels);
        LevelRecord record;
        // Guards the empty case, whose channel count is 0, against dividing by zero.
        const int frames = c.channels ? static_cast<int>(c.frames.size()) / c.channels : 0;
        EXPECT_EQ(audio::MeasurePeakLevels(c.frames.data(), frames, c.channels, record), c.overall);
        ASSERT_EQ(record.channels, c.levels.size());
        for (size_t i = 0; i < c.levels.size(); ++i) EXPECT_EQ(record.levels[i], c.levels[i]);
    }
}

TEST(SoundRecorder, BuffersHoldATenthOfASecondWithinLimits) {
    struct Case {
        uint32_t rate;
        int frames;
        int64_t msForOneBuffer;
    };
    // A buffer holds a tenth of the rate, held between 20 and 8192 frames. 100000 Hz would need
    // 10000 frames, so it is held at 8192, which takes 81.92 ms and a run of 82 ms. 100 Hz would
    // need 10 frames, so it gets 20, which takes 200 ms.
    const Case cases[] = {{8000, 800, 100}, {44100, 4410, 100}, {100000, 8192, 82}, {100, 20, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        Rig rig;
        // The input holds two buffers, so the run delivers one whole buffer, which must arrive as
        // a single write of those first frames.
        const std::vector<int16_t> input = Block(c.frames * 2, kLoud, 3);
        rig.Input().Feed(input);
        auto sink = MemorySink::Make(c.rate);
        // A threshold of -127 treats every block as voice, so the first buffer is written whatever
        // its level.
        ASSERT_TRUE(rig.Start(sink, -127));
        EXPECT_EQ(rig.recorder.FramesPerBuffer(), c.frames);
        rig.Run(c.msForOneBuffer, c.msForOneBuffer);
        EXPECT_EQ(sink->writes, std::vector<int>{c.frames});
        EXPECT_EQ(sink->samples, Internal(Slice(input, 0, static_cast<size_t>(c.frames))));
    }
}

TEST(SoundRecorder, VoiceStartsAtTheThresholdAndNotBelow) {
    struct Case {
        int peak;
        bool starts;
        Calls calls;
    };
    const Case cases[] = {
        {1375, false, {"levels -16"}},
        {1376, true, {"voice", "position 1000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peak);
        Rig rig;
        const std::vector<int16_t> block = Block(800, c.peak, 123);
        rig.Input().Feed(block);
        auto sink = MemorySink::Make(8000);
        ASSERT_TRUE(rig.Start(sink, -15));
        // Start itself reports waiting, at position 0; Take clears these so the next check sees
        // only what the block caused.
        EXPECT_EQ(rig.log.Take(), (Calls{"waiting", "position 0"}));
        rig.Run(100);
        // Below the threshold the block only reports its level and nothing reaches the sink. At
        // it, the block is voice, is written whole, and moves the position to 1000 ticks. 800
        // frames at 8000 Hz is 100 ms, so a tick is a tenth of a millisecond.
        EXPECT_EQ(rig.log.Take(), c.calls);
        EXPECT_EQ(rig.recorder.GetState(), c.starts ? State::Recording : State::WaitingForVoice);
        EXPECT_EQ(sink->samples, c.starts ? Internal(block) : std::vector<Sample>{});
    }
}

TEST(SoundRecorder, VoiceLoudInTheFirstHalfKeepsTheSecondHalfOfTheBlockBefore) {
    struct Case {
        const char* name;
        bool quietBlockFirst;
        int loudFrom;  // first loud frame of the loud block
        bool preRoll;
    };
    const Case cases[] = {
        {"loud from the start", true, 0, true},
        {"loud from the last frame of the first half", true, 399, true},
        {"loud from the second half", true, 400, false},
        {"voice in the very first block", false, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        const std::vector<int16_t> quiet = Block(800, kQuiet, 700);
        std::vector<int16_t> loud = Block(800, kQuiet, 10);
        const std::vector<int16_t> loudPart = Block(800, kLoud, c.loudFrom);
        // The quiet base block keeps its kQuiet frames before `loudFrom`, and from there on it
        // takes the loud block's frames, so voice begins at exactly that frame.
        std::copy(loudPart.begin() + c.loudFrom, loudPart.end(), loud.begin() + c.loudFrom);
        rig.Input().Feed(c.quietBlockFirst ? Join({quiet, loud}) : loud);
        auto sink = MemorySink::Make(8000);
        ASSERT_TRUE(rig.Start(sink, -15));
        rig.Run(c.quietBlockFirst ? 200 : 100);
        // The pre-roll is the last 400 frames, or 50 ms, of the quiet block before. Loud from
        // frame 400 gets none, and the very first block has no block before it.
        const auto expected = c.preRoll ? Join({Slice(quiet, 400, 800), loud}) : loud;
        EXPECT_EQ(sink->samples, Internal(expected));
        EXPECT_EQ(rig.recorder.GetState(), State::Recording);
    }
}

TEST(SoundRecorder, QuietLongerThanTheHangTimeIsCutTo045SecondsAndTheFileContinues) {
    Rig rig;
    const std::vector<int16_t> input =
        Join({Blocks(10, kLoud), Blocks(40, kQuiet), Blocks(10, kLoud)});
    rig.Input().Feed(input);
    auto sink = MemorySink::Make(8000);
    // A hang time of 30000 ticks is 3 s of quiet kept before the recording goes back to waiting.
    ASSERT_TRUE(rig.Start(sink, -15, 30000));

    // After 1 s of voice and exactly 3 s of quiet everything is still there.
    rig.Run(4000);
    EXPECT_EQ(rig.recorder.GetState(), State::Recording);
    // 40 blocks of 800 frames: 1 s of voice and 3 s of quiet, all still written.
    EXPECT_EQ(sink->FramesWritten(), 32000u);

    // One block more and the quiet is longer than 3 s: cut to 0.45 s after the voice.
    rig.log.Take();
    rig.Run(100);
    EXPECT_EQ(rig.recorder.GetState(), State::WaitingForVoice);
    // The file is cut to 1 s of voice plus 0.45 s, which is 1.45 s, or 14500 ticks.
    EXPECT_EQ(rig.log.Take(), (Calls{"waiting", "position 14500"}));
    // 8000 voice frames plus 3600 frames of quiet (0.45 s) is 11600.
    EXPECT_EQ(sink->FramesWritten(), 11600u);

    // Voice again at 5 s: the same file goes on, after the second half of the block before.
    rig.Run(1900);
    rig.recorder.Stop();
    EXPECT_EQ(sink->samples,
              Internal(Join({Slice(input, 0, 11600), Slice(input, 49 * 800 + 400, 60 * 800)})));
}

TEST(SoundRecorder, BlocksUpTo5dBBelowTheThresholdStillCountAsVoice) {
    struct Case {
        int peak;
        int db;
        uint32_t framesAfterStop;
    };
    // -20 dB is 5 dB below the -15 threshold. A 774 block still counts as voice, so all 11 blocks
    // (8800 frames) stay. A 773 block (-21) is quiet: past the 0.5 s hang the file is cut to 800 +
    // 3600 frames, and Stop cuts it to 800 + 400 = 1200.
    const Case cases[] = {
        {774, -20, 8800},  // the silence threshold: voice goes on, nothing is cut
        {773, -21, 1200},  // below it: cut after the hang time, and to 50 ms on Stop
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.peak);
        EXPECT_EQ(audio::PeakLevelDb(static_cast<uint32_t>(c.peak) * 16), c.db);
        Rig rig;
        rig.Input().Feed(Join({Blocks(1, kLoud), Blocks(10, c.peak)}));
        auto sink = MemorySink::Make(8000);
        ASSERT_TRUE(rig.Start(sink, -15, 5000));
        rig.Run(1100);
        rig.recorder.Stop();
        EXPECT_EQ(sink->FramesWritten(), c.framesAfterStop);
    }
}

TEST(SoundRecorder, StopKeeps50MillisecondsAfterTheLastLoudBlock) {
    struct Case {
        int64_t quietMs;
        size_t frames;
    };
    // With no quiet yet, Stop keeps all 8000 voice frames. After 100 ms or 1 s of quiet it keeps
    // 8000 + 400 frames, 50 ms past the last loud block.
    const Case cases[] = {{0, 8000}, {100, 8400}, {1000, 8400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quietMs);
        Rig rig;
        const std::vector<int16_t> input = Join({Blocks(10, kLoud), Blocks(10, kQuiet)});
        rig.Input().Feed(input);
        auto sink = MemorySink::Make(8000);
        ASSERT_TRUE(rig.Start(sink, -15));
        rig.Run(1000 + c.quietMs);
        rig.recorder.Stop();
        EXPECT_EQ(sink->samples, Internal(Slice(input, 0, c.frames)));
        EXPECT_EQ(rig.log.calls.back(), "stopped");
    }
}

TEST(SoundRecorder, ThresholdMinus127RecordsEveryBlockAndCutsNothing) {
    {
        SCOPED_TRACE("five seconds of silence");
        Rig rig;
        auto sink = MemorySink::Make(8000);
        ASSERT_TRUE(rig.Start(sink, -127, 30000));
        rig.Run(5000);
        rig.recorder.Stop();
        // Nothing is fed here, and the expected result is 5 s of zero samples, 40000 frames, with
        // no truncation at all.
        EXPECT_EQ(sink->samples, std::vector<Sample>(40000, 0));
        EXPECT_EQ(sink->truncations, 0);
        const Calls calls = rig.log.Take();
        // Even when every block counts as voice, waiting is reported once, at Start, and voice
        // once, at the first block.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "waiting"), 1);
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "voice"), 1);
    }
    {
        SCOPED_TRACE("a single block");
        Rig rig;
        const std::vector<int16_t> input = Blocks(1, kQuiet);
        rig.Input().Feed(input);
        auto sink = MemorySink::Make(8000);
        ASSERT_TRUE(rig.Start(sink, -127));
        rig.Run(100);
        rig.recorder.Stop();
        EXPECT_EQ(sink->samples, Internal(input));
    }
}

TEST(SoundRecorder, StopsByItselfBeyondTheMaximumLength) {
    struct Case {
        uint32_t rate;
        int64_t maximumTicks;
        int64_t msPerBuffer;
        uint32_t frames;  // the first whole buffer beyond the maximum is kept
    };
    const Case cases[] = {
        {100, SoundRecorder::kMaximumTicks, 200, 360020},  // one hour in 20-frame buffers
        {8000, 50000, 100, 40800},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        Rig rig;
        auto sink = MemorySink::Make(c.rate);
        ASSERT_TRUE(rig.Start(sink, -127, 30000, c.maximumTicks));
        // Converts ticks to milliseconds and allows ten buffers more. For 50000 ticks and 100 ms
        // buffers that is 5000 + 1000 = 6000 ms. The loop ends sooner once the recorder stops.
        const int64_t limit = c.maximumTicks / 10000 * 1000 + 10 * c.msPerBuffer;
        for (int64_t ms = 0; ms < limit && rig.recorder.GetState() != State::Stopped;
             ms += c.msPerBuffer) {
            if (rig.log.calls.size() > 1000) rig.log.Take();  // an hour of calls need not stay
            rig.Run(c.msPerBuffer, c.msPerBuffer);
        }
        EXPECT_EQ(rig.recorder.GetState(), State::Stopped);
        ASSERT_FALSE(rig.log.calls.empty());
        EXPECT_EQ(rig.log.calls.back(), "stopped");
        EXPECT_EQ(sink->FramesWritten(), c.frames);
        // Stopping by itself also closes the capture input, so the further second of clock below
        // writes nothing.
        EXPECT_FALSE(rig.Input().IsOpen());
        rig.Run(1000, c.msPerBuffer);
        EXPECT_EQ(sink->FramesWritten(), c.frames) << "nothing arrives after the stop";
    }
}

TEST(SoundRecorder, StereoGetsTwoLevelsAndTheLouderChannelDecides) {
    struct Case {
        int left;
        int right;
        int thresholdDb;
        Calls calls;
    };
    const Case cases[] = {
        {kLoud, 1376, 5, {"levels 0 -15"}},           {1376, kLoud, 5, {"levels -15 0"}},
        {1375, 1375, -15, {"levels -16 -16"}},        {1376, kLoud, 0, {"voice", "position 1000"}},
        {kLoud, 1375, 0, {"voice", "position 1000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.left) + "/" + std::to_string(c.right));
        Rig rig;
        const std::vector<int16_t> input =
            Interleave(Block(800, c.left, 5), Block(800, c.right, 600));
        rig.Input().Feed(input);
        auto sink = MemorySink::Make(8000, 2);
        ASSERT_TRUE(rig.Start(sink, c.thresholdDb));
        rig.log.Take();
        rig.Run(100);
        EXPECT_EQ(rig.log.Take(), c.calls);
        // Every case's first call is either "voice" or a levels line, so checking the front tells
        // whether recording began.
        const bool started = c.calls.front() == "voice";
        EXPECT_EQ(sink->samples, started ? Internal(input) : std::vector<Sample>{});
    }
}

TEST(SoundRecorder, ListenerHearsEveryStepInOrder) {
    Rig rig;
    const std::vector<int16_t> input =
        Join({Blocks(1, kQuiet), Blocks(2, kLoud), Blocks(6, kQuiet)});
    rig.Input().Feed(input);
    auto sink = MemorySink::Make(8000);
    ASSERT_TRUE(rig.Start(sink, -15, 5000));
    rig.Run(900);
    rig.recorder.Stop();
    const Calls expected = {
        "waiting",       "position 0",     // Start
        "levels -38",                      // quiet, nothing written
        "voice",         "position 1500",  // pre-roll and block
        "position 2500", "levels 0",       // voice goes on
        "position 3500", "levels -38",
        "position 4500", "levels -38",  // quiet within
        "position 5500", "levels -38",
        "position 6500", "levels -38",  // the hang time
        "position 7500", "levels -38",
        "waiting",       "position 7000",  // quiet beyond it: cut to 0.45 s after the voice
        "stopped",                         // and on Stop to 50 ms after it
    };
    EXPECT_EQ(rig.log.Take(), expected);
    // Recorded frames begin at the pre-roll, frame 400 of the first quiet block. They run through
    // the two loud blocks to frame 2400 and keep 400 more on Stop, ending at 2800.
    EXPECT_EQ(sink->samples, Internal(Slice(input, 400, 2800)));
}

TEST(SoundRecorder, StartFailsCleanlyAndTheRecorderStaysUsable) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> setUp;
        bool validSink = true;
        bool noSink = false;
    };
    const Case cases[] = {
        {"no sink", [](Rig&) {}, true, true},
        {"invalid sink", [](Rig&) {}, false},
        {"busy device",
         [](Rig& rig) { rig.Input().SetFaults(Faults([](auto& f) { f.busy = true; })); }},
        {"unsupported rate",
         [](Rig& rig) { rig.Input().SetFaults(Faults([](auto& f) { f.rates = {44100}; })); }},
        {"no such device", [](Rig& rig) { rig.recorder.SetDevice(5); }},
        {"open elsewhere",
         [](Rig& rig) {
             rig.heldElsewhere =
                 rig.backend.OpenCapture(0, {1, 8000}, rig.dispatcher, platform::kNoEndpoint);
             ASSERT_TRUE(rig.heldElsewhere);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        c.setUp(rig);
        auto sink = MemorySink::Make(8000, 1, c.validSink);
        // Called on the recorder directly, in its own order: hang 30000, threshold -15, maximum 0.
        // A failed Start must report nothing, stay stopped and write nothing.
        EXPECT_FALSE(rig.recorder.Start(c.noSink ? nullptr : sink, 30000, -15, 0));
        EXPECT_TRUE(rig.log.calls.empty());
        EXPECT_EQ(rig.recorder.GetState(), State::Stopped);
        EXPECT_EQ(sink->FramesWritten(), 0u);
        rig.Run(500);
        EXPECT_TRUE(rig.log.calls.empty());

        // The faults, the device choice and the held device are all undone, so the same recorder
        // must then start and record one 800-frame buffer.
        rig.Input().SetFaults({});
        rig.recorder.SetDevice(0);
        rig.heldElsewhere.reset();
        auto good = MemorySink::Make(8000);
        EXPECT_TRUE(rig.Start(good, -127));
        rig.Run(100);
        EXPECT_EQ(good->FramesWritten(), 800u);
    }
}

TEST(SoundRecorder, StartTriesTheDeviceTwice) {
    Rig rig;
    // One refused open is absorbed by a second try. Two refusals exhaust both tries and Start
    // fails.
    rig.Input().SetFaults(Faults([](auto& f) { f.refuseOpens = 1; }));
    auto sink = MemorySink::Make(8000);
    EXPECT_TRUE(rig.Start(sink, -127));
    rig.Input().SetFaults(Faults([](auto& f) { f.refuseOpens = 2; }));
    rig.recorder.Stop();
    EXPECT_FALSE(rig.Start(sink, -127));
}

TEST(SoundRecorder, CardThatStallsOrGivesUpLeavesTheRecordingReadable) {
    struct Case {
        const char* label;
        bool givesUp;  // else it only stops delivering
    };
    for (const Case& c : {Case{"stalls", false}, Case{"gives up", true}}) {
        SCOPED_TRACE(c.label);
        testing_support::TestFolder folder;
        const std::string path = folder.Path("card.wav");
        Rig rig;
        const std::vector<int16_t> input = Blocks(20, kLoud);
        rig.Input().Feed(input);
        {
            // The test's own reference to the sink ends with this scope, so what the file holds
            // afterwards depends on how the recorder handles it.
            audio::AudioSinkPtr sink = audio::CreateWaveSink(path, 8000, 0, 16, 1);
            ASSERT_TRUE(sink->IsValid());
            ASSERT_TRUE(rig.recorder.Start(sink, 30000, -15, SoundRecorder::kMaximumTicks));
        }
        // One second of loud input, 8000 frames, is recorded before the card misbehaves.
        rig.Run(1000);
        rig.Input().SetFaults(Faults([&](auto& f) {
            f.stalled = !c.givesUp;
            f.fails = c.givesUp;
        }));
        rig.log.Take();
        rig.Run(5000);
        if (c.givesUp) {
            // It stops by itself and says why.
            EXPECT_EQ(rig.recorder.GetState(), SoundRecorder::State::Stopped);
            EXPECT_TRUE(rig.recorder.StoppedByDeviceFailure());
            EXPECT_EQ(rig.log.Take(), Calls{"stopped"});
        } else {
            EXPECT_TRUE(rig.log.calls.empty()) << "nothing arrives, nothing happens";
            rig.recorder.Stop();
            EXPECT_EQ(rig.log.Take(), Calls{"stopped"});
            EXPECT_FALSE(rig.recorder.StoppedByDeviceFailure());
        }

        audio::AudioSourcePtr source = audio::OpenWaveSource(path);
        ASSERT_TRUE(source);
        // Either way the wave file opens with the 8000 frames recorded before the fault, and they
        // read back as the input scaled to internal samples.
        ASSERT_EQ(source->GetLength(), 8000);
        EXPECT_EQ(testing_support::ReadAll(*source, 8000), Internal(Slice(input, 0, 8000)));

        // The next recording starts with a clean slate.
        rig.Input().SetFaults({});
        ASSERT_TRUE(
            rig.recorder.Start(audio::CreateWaveSink(folder.Path("next.wav"), 8000, 0, 16, 1),
                               30000, -15, SoundRecorder::kMaximumTicks));
        EXPECT_FALSE(rig.recorder.StoppedByDeviceFailure());
        rig.recorder.Stop();
    }
}

TEST(SoundRecorder, AFailureNoticeOfAnEarlierDeviceLeavesTheNextRecordingAlone) {
    testing_support::TestFolder folder;
    Rig rig;
    rig.Input().Feed(Blocks(40, kLoud));
    ASSERT_TRUE(rig.recorder.Start(audio::CreateWaveSink(folder.Path("first.wav"), 8000, 0, 16, 1),
                                   30000, -15, SoundRecorder::kMaximumTicks));
    rig.Run(500);
    // The card gives up; before its notice is handled the author starts again.
    rig.Input().SetFaults(Faults([](auto& f) { f.fails = true; }));
    // The clock moves without a pump, and the clock is waited on until idle, so the card's failure
    // notice sits in the dispatcher unhandled while the recording is stopped and a new one starts.
    rig.backend.Advance(100);
    ASSERT_TRUE(rig.backend.Clock().WaitUntilIdle());
    rig.recorder.Stop();
    rig.Input().SetFaults({});
    ASSERT_TRUE(rig.recorder.Start(audio::CreateWaveSink(folder.Path("second.wav"), 8000, 0, 16, 1),
                                   30000, -15, SoundRecorder::kMaximumTicks));
    rig.Run(500);
    // The stale notice is handled during this run, and it must not stop the second recording or
    // mark it as a device failure.
    EXPECT_NE(rig.recorder.GetState(), SoundRecorder::State::Stopped);
    EXPECT_FALSE(rig.recorder.StoppedByDeviceFailure());
    rig.recorder.Stop();
}

// A sink on a disk that fills up after `capacity` frames: the write that would pass it fails,
// is not counted, and nothing is stored after it.
class FillingSink final : public audio::AudioSink {
  public:
    // `capacity` is in frames. The other base arguments are those the test uses for every such
    // sink.
    explicit FillingSink(int64_t capacity) : AudioSink(8000, 0x7FFF0, 1), m_capacity(capacity) {}
    void Write(const Sample* buffer, int frames) override {
        ++writes;
        if (WriteFailed()) return;
        // With capacity 2000, writes of 800 and 800 pass, while a third would make 2400 and fails.
        // After that, the check above returns at once, yet `writes` still counts each call.
        if (FramesWritten() + static_cast<int64_t>(frames) > m_capacity) {
            MarkWriteFailed();
            return;
        }
        AddFramesWritten(static_cast<uint32_t>(frames));
        samples.insert(samples.end(), buffer, buffer + frames);
    }
    void Truncate(int64_t frames) override {
        // A negative count, or one past the written frames, leaves the sink as it is.
        if (frames < 0 || frames > FramesWritten()) return;
        SetFramesWritten(static_cast<uint32_t>(frames));
        samples.resize(static_cast<size_t>(frames));
    }

    std::vector<Sample> samples;
    int writes = 0;

  private:
    int64_t m_capacity;
};

TEST(SoundRecorder, FailedWriteStopsTheRecordingAndKeepsWhatWasWritten) {
    // "while recording": the third 800-frame write fails, so two blocks are kept and the third
    // block reports nothing before "stopped". "at the first loud block": with capacity 0 even the
    // 400-frame pre-roll fails, so no voice is reported.
    const struct {
        const char* name;
        std::vector<int16_t> input;
        int64_t capacity;
        size_t keptFrames;
        Calls calls;
        int writes;
    } cases[] = {
        {"while recording",
         Blocks(6, kLoud),
         2000,
         1600,
         {"waiting", "position 0", "voice", "position 1000", "position 2000", "levels 0",
          "stopped"},
         3},
        {"at the first loud block",
         Join({Blocks(2, kQuiet), Blocks(4, kLoud)}),
         0,
         0,
         {"waiting", "position 0", "levels -38", "levels -38", "stopped"},
         2},  // the second half of the block before, then the loud block
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.Input().Feed(c.input);
        auto sink = std::make_shared<FillingSink>(c.capacity);
        // Recorder order: default hang, threshold -15, maximum 0. The failure flag is clear right
        // after Start.
        ASSERT_TRUE(rig.recorder.Start(sink, SoundRecorder::kHangTicks, -15, 0));
        EXPECT_FALSE(rig.recorder.StoppedByWriteFailure());
        rig.Run(600);
        EXPECT_EQ(rig.log.Take(), c.calls);
        EXPECT_EQ(rig.recorder.GetState(), State::Stopped);
        EXPECT_TRUE(rig.recorder.StoppedByWriteFailure());
        EXPECT_EQ(sink->samples, Internal(Slice(c.input, 0, c.keptFrames)));
        EXPECT_EQ(sink->writes, c.writes) << "nothing is written after the failure";

        // The next recording starts afresh and an ordinary Stop is no write failure.
        auto good = MemorySink::Make(8000);
        ASSERT_TRUE(rig.Start(good, -127));
        EXPECT_FALSE(rig.recorder.StoppedByWriteFailure());
        rig.Run(100);
        rig.recorder.Stop();
        EXPECT_EQ(good->FramesWritten(), 800u);
        EXPECT_FALSE(rig.recorder.StoppedByWriteFailure());
    }
}

// A sink whose storage takes every block but not the end of the file (its final header).
class UnfinishableSink final : public audio::AudioSink {
  public:
    UnfinishableSink() : AudioSink(8000, 0x7FFF0, 1) {}
    void Write(const Sample*, int frames) override {
        AddFramesWritten(static_cast<uint32_t>(frames));
    }
    // Only Finish fails, so the failure can show only once the recording is finished.
    bool Finish() override {
        ++finishes;
        MarkWriteFailed();
        return false;
    }
    int finishes = 0;
};

TEST(SoundRecorder, AFileThatCannotBeFinishedIsAFailedWrite) {
    Rig rig;
    rig.Input().Feed(Blocks(3, kLoud));
    auto sink = std::make_shared<UnfinishableSink>();
    // With threshold -127 all three loud blocks, 2400 frames, are written before Stop finishes the
    // sink once.
    ASSERT_TRUE(rig.recorder.Start(sink, SoundRecorder::kHangTicks, -127, 0));
    rig.Run(300);
    rig.recorder.Stop();
    EXPECT_EQ(sink->finishes, 1);
    EXPECT_TRUE(rig.recorder.StoppedByWriteFailure());
    EXPECT_EQ(sink->FramesWritten(), 2400u) << "what was recorded stays";
}

TEST(SoundRecorder, BlocksFilledBeforeAStopEndTheRecordingAndNeverReachTheNext) {
    Rig rig;
    std::vector<int16_t> input;
    // Twelve blocks with peaks 1000, 1100 and up, each at a different frame, so a block in the
    // wrong recording shows in the samples.
    for (int i = 0; i < 12; ++i) input = Join({input, Block(800, 1000 + 100 * i, i * 50)});
    rig.Input().Feed(input);
    auto first = MemorySink::Make(8000);
    ASSERT_TRUE(rig.Start(first, -127));
    rig.Run(400);
    // Two more buffers are filled without a pump. Stop still writes them to the first sink, so it
    // holds six blocks, 4800 frames.
    rig.backend.Advance(200);  // two more blocks arrive and wait for the owner
    rig.recorder.Stop();
    // They hold the last words before the stop: they are kept.
    EXPECT_EQ(first->samples, Internal(Slice(input, 0, 4800)));

    auto second = MemorySink::Make(8000);
    ASSERT_TRUE(rig.Start(second, -127));
    // After the restart the card fills six buffers before any handling, and one pump delivers all
    // of them to the second sink only, starting at frame 4800.
    rig.backend.Advance(600);  // the card fills six of the new recording's buffers
    rig.log.Take();
    rig.dispatcher.Pump();
    EXPECT_EQ(second->samples, Internal(Slice(input, 4800, 9600)));
    EXPECT_EQ(second->writes, std::vector<int>(6, 800));
    // Take cleared Start's own calls first. The first block reports voice and its position, and
    // the other five each report a position and levels, twelve calls in all.
    EXPECT_EQ(rig.log.calls.size(), 2u + 5 * 2) << "voice and position, then five pairs";
}

}  // namespace
