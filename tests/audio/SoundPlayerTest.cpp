/*
 * Tests audio::SoundPlayer on a VirtualAudioBackend whose clock the test moves by hand, along with
 * the PowerLevel helpers. Rig connects a backend, a Dispatcher, a ClockPlaybackWait on the
 * backend's clock and a CallLog listener to one player. After each start or clock step it waits
 * until the clock is idle and then pumps the dispatcher, so listener notices arrive on the test
 * thread in a fixed order. CallLog turns each notice into a line of text, which tests compare
 * through Take. Device faults, a stalled source, and the Ramp and Device16 helpers exercise
 * buffering, positions, levels, moves, failed starts and shutdown.
 */
#include "audio/SoundPlayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ClockPlaybackWait.h"
#include "ListenerCallLog.h"
#include "MemorySource.h"
#include "audio/PowerLevel.h"
#include "platform/Dispatcher.h"
#include "platform/audio/virtual/VirtualAudioBackend.h"

namespace {

using audio::LevelRecord;
using audio::Sample;
using audio::SoundPlayer;
using platform::audio::VirtualAudioBackend;
using platform::audio::VirtualDeviceFaults;
using testing_support::MemorySource;
using testing_support::Sine;
using Calls = std::vector<std::string>;

// The same cookie is given to SetListener and to ListenerCallLog.
constexpr uint32_t kCookie = 0xB1A7;

// Every listener call as a line of text: "playing", "stopped", "position 1000", "levels 0 -6".
struct CallLog final : audio::PlayerListener, testing_support::ListenerCallLog {
    CallLog() : ListenerCallLog(kCookie) {}
    void Playing(uint32_t cookie) override { Note(cookie, "playing"); }
    void Stopped(uint32_t cookie) override { Note(cookie, "stopped"); }
    // In these tests the position grows by 1000 for each 800-frame (0.1 s) buffer that has been
    // heard.
    void Position(uint32_t cookie, int64_t ticks) override { NotePosition(cookie, ticks); }
    void Levels(uint32_t cookie, const LevelRecord& levels) override { NoteLevels(cookie, levels); }
};

// A player on a virtual card whose clock the test moves; the worker waits on that clock.
struct Rig {
    // Every player notice goes to log under kCookie.
    Rig() { player.SetListener(&log, kCookie); }

    // Device 0 of the virtual backend, the output checked in every test here.
    platform::audio::VirtualPlaybackOutput& Output() { return *backend.Playback(0); }
    // Lets the worker do everything it can at this time, then hands its news to the listener.
    void Settle() {
        // Waiting until the clock is idle lets the worker finish everything it can do at the
        // current time. Pumping then delivers its queued notices to the listener on this thread.
        ASSERT_TRUE(backend.Clock().WaitUntilIdle());
        dispatcher.Pump();
    }
    // The default 100 ms is one 800-frame buffer at 8000 Hz.
    void Step(int64_t ms = 100) {
        backend.Advance(ms);
        Settle();
    }
    // Settles after starting, so the read-ahead and the first notices are complete before the test
    // looks.
    bool Start(audio::AudioSourcePtr source) {
        const bool started = player.Start(std::move(source));
        Settle();
        return started;
    }

    VirtualAudioBackend backend;
    platform::Dispatcher dispatcher;
    testing_support::ClockPlaybackWait wait{backend.Clock()};
    CallLog log;
    // player is declared after backend, dispatcher, wait and log, which it uses, so it is
    // destroyed before they are.
    SoundPlayer player{backend, dispatcher, wait};
    // A device opened outside the player, for the "open elsewhere" case; it is declared last, so
    // it is released first.
    std::unique_ptr<platform::audio::PlaybackDevice> heldElsewhere;
};

// A source whose first read waits until the test lets it go, as a read from a stalled disk
// does; it ignores every stop meanwhile.
class StalledSource final : public audio::AudioSource {
  public:
    // The declared format (8000 Hz, full scale 0x7FFF0, mono) matches the wrapped MemorySource.
    explicit StalledSource(std::vector<Sample> samples)
        : AudioSource(8000, 0x7FFF0, 1), m_samples(std::move(samples), 8000, 1) {}

    void Read(Sample* buffer, int frames) override {
        // The exchange lets only the first Read stall. m_entered tells the test that the worker is
        // inside Read, and then the read blocks until Release. Each promise's future is taken
        // once, so WaitUntilStalled and Release may each be called only once.
        if (!m_stalled.exchange(true)) {
            m_entered.set_value();
            m_release.get_future().wait();
        }
        m_samples.Read(buffer, frames);
    }
    void Seek(int32_t frame) override { m_samples.Seek(frame); }
    int32_t GetPosition() override { return m_samples.GetPosition(); }
    int32_t GetLength() override { return m_samples.GetLength(); }

    void WaitUntilStalled() { m_entered.get_future().wait(); }
    void Release() { m_release.set_value(); }

  private:
    MemorySource m_samples;
    std::atomic<bool> m_stalled{false};
    std::promise<void> m_entered;
    std::promise<void> m_release;
};

// Starts from default faults and lets the lambda set only the fields a test needs.
template <class Set>
VirtualDeviceFaults Faults(Set set) {
    VirtualDeviceFaults faults;
    set(faults);
    return faults;
}

// `frames` frames of 16-bit material (in internal samples) that differ from frame to frame.
std::vector<Sample> Ramp(int frames, int channels = 1) {
    std::vector<Sample> samples(static_cast<size_t>(frames) * channels);
    // Gives 16-bit values from −2000 to 2000, times 16. Neighbours differ by 29 steps until the
    // value wraps, for example −32000 and then −31536.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<Sample>((static_cast<int>(i * 29 % 4001) - 2000) * 16);
    return samples;
}

// What the device gets for internal samples.
std::vector<int16_t> Device16(const std::vector<Sample>& samples, size_t from = 0,
                              size_t to = SIZE_MAX) {
    // Adding 8 and shifting right by 4 rounds an internal sample to 16 bits. Ramp's multiples of
    // 16 come back exactly: −32000 gives −2000.
    std::vector<int16_t> out;
    for (size_t i = from; i < std::min(to, samples.size()); ++i)
        out.push_back(static_cast<int16_t>((samples[i] + 8) >> 4));
    return out;
}

// The mean square is taken on samples reduced by >> 5, as the last check of ChannelsOfABlock
// shows. A peak of 131072 becomes 4096, whose sine has a mean square of about 2^23 = 8388608, near
// the 0 dB entries. Doubling the mean square gives +3 dB, and a quarter, 2^21, gives −6. The
// 16-bit full scale 0x7FFF0 >> 5 = 16383 gives 16383² = 268402689, and silence gives −127.
TEST(PowerLevel, WholeDecibelsOfTheMeanSquareRelativeToASineOfPeak8192) {
    struct Case {
        uint64_t power;
        int db;
    };
    const Case cases[] = {
        {0, -127},
        {1, -69},
        {8388625, 0},
        {8388626, 0},
        {16777252, 3},
        {2097152, -6},
        {268402689, 15},          // 16-bit full scale held
        {uint64_t{1} << 52, 87},  // the largest an internal sample can give
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.power);
        EXPECT_EQ(audio::PowerLevelDb(c.power), c.db);
    }
}

TEST(PowerLevel, ChannelsOfABlock) {
    struct Case {
        const char* name;
        std::vector<Sample> block;
        int channels;
        std::vector<int> levels;
    };
    std::vector<Sample> sineAndHalf;
    const auto loud = Sine(8000, 1000, 131072, 800);
    const auto half = Sine(8000, 1000, 65536, 800);
    for (size_t i = 0; i < loud.size(); ++i) {
        sineAndHalf.push_back(loud[i]);
        sineAndHalf.push_back(half[i]);
    }
    // A steady value has twice the mean square of a sine with the same peak, so steady 131072
    // reads +3 dB. Zeros read −127 on any channel.
    const Case cases[] = {
        {"sine of peak 8192", loud, 1, {0}},
        {"silence", std::vector<Sample>(800, 0), 1, {-127}},
        {"steady 8192", std::vector<Sample>(800, 131072), 1, {3}},
        {"stereo", sineAndHalf, 2, {0, -6}},
        {"three channels", {131072, 0, -131072, 131072, 0, -131072}, 3, {3, -127, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LevelRecord record;
        const int frames = static_cast<int>(c.block.size()) / c.channels;
        audio::MeasurePowerLevels(c.block.data(), frames, c.channels, record);
        ASSERT_EQ(record.channels, c.levels.size());
        for (size_t i = 0; i < c.levels.size(); ++i) EXPECT_EQ(record.levels[i], c.levels[i]);
    }
    // Squares too large for a 64-bit sum over a whole block are still averaged exactly.
    const std::vector<Sample> largest(8192, INT32_MAX);
    // 8192 squares of 2^26 − 1 (INT32_MAX >> 5) add up to about 2^65, more than 64 bits can hold,
    // yet the mean must be that value squared.
    EXPECT_EQ(audio::ChannelPower(largest.data(), 8192, 1, 0), uint64_t{67108863} * 67108863);
}

TEST(SoundPlayer, BuffersHoldATenthOfASecondWithinLimits) {
    struct Case {
        uint32_t rate;
        int frames;
    };
    // A tenth of the rate, limited to between 20 and 8192 frames: 100000 Hz gives 8192, and 100 Hz
    // gives 20 instead of 10.
    const Case cases[] = {{8000, 800}, {44100, 4410}, {100000, 8192}, {100, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        Rig rig;
        ASSERT_TRUE(rig.Start(MemorySource::Make(Ramp(100 * c.frames), c.rate, 1)));
        EXPECT_EQ(rig.player.FramesPerBuffer(), c.frames);
        // Starting queues 70 buffers (7 s ahead) from a source that is 100 buffers long.
        EXPECT_EQ(rig.Output().WrittenFrames(), std::vector<uint32_t>(70, c.frames));
        EXPECT_EQ(rig.log.Take(), (Calls{"playing", "position 0"})) << "nothing heard yet";
    }
}

TEST(SoundPlayer, ShortSourcePlaysToTheEndAndReportsItsLength) {
    struct Case {
        int frames;
        std::vector<uint32_t> writes;
        Calls calls;
    };
    // In the second case, 600 frames heard move the position by 600 × 1.25 = 750 ticks, so 1000
    // becomes 1750.
    const Case cases[] = {
        {2400,  // 0.3 s
         {800, 800, 800},
         {"playing", "position 0", "position 1000", "position 2000", "position 3000", "stopped"}},
        {2000,  // with one buffer or none queued, half of what is left goes at a time
         {800, 600, 600},
         {"playing", "position 0", "position 1000", "position 1750", "position 2500", "stopped"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        Rig rig;
        const std::vector<Sample> samples = Ramp(c.frames);
        ASSERT_TRUE(rig.Start(MemorySource::Make(samples, 8000, 1)));
        // Stops stepping as soon as the player has closed after the end; the bound of 10 ends the
        // loop if it never does.
        for (int i = 0; i < 10 && rig.player.IsOpen(); ++i) rig.Step();
        EXPECT_EQ(rig.log.Take(), c.calls);
        EXPECT_EQ(rig.Output().WrittenFrames(), c.writes);
        EXPECT_EQ(rig.Output().Played(), Device16(samples));
        EXPECT_FALSE(rig.Output().IsOpen());
        EXPECT_FALSE(rig.player.IsRunning());
    }
}

TEST(SoundPlayer, NearTheEndOnlyAFewBuffersStayQueued) {
    Rig rig;
    const std::vector<Sample> samples = Ramp(24000);  // 3 s
    ASSERT_TRUE(rig.Start(MemorySource::Make(samples, 8000, 1)));
    // Reading stops once less than 16 buffers' worth would be left unread.
    EXPECT_EQ(rig.Output().QueuedBuffers(), 15u);
    size_t mostQueuedLater = 0;
    for (int step = 1; step <= 40 && rig.player.IsOpen(); ++step) {
        rig.Step();
        // From step 12 on, the end is near, and no more than 4 buffers may be queued at any one
        // time.
        if (step >= 12) mostQueuedLater = std::max(mostQueuedLater, rig.Output().QueuedBuffers());
    }
    EXPECT_EQ(mostQueuedLater, 4u);
    EXPECT_EQ(rig.Output().Played(), Device16(samples));
    const Calls calls = rig.log.Take();
    ASSERT_GE(calls.size(), 2u);
    // 24000 frames × 1.25 = 30000 ticks: the final position is the whole source, reported just
    // before stopped.
    EXPECT_EQ(calls[calls.size() - 2], "position 30000");
    EXPECT_EQ(calls.back(), "stopped");
}

TEST(SoundPlayer, HeardPositionLagsTheReadingByTheQueuedAudio) {
    Rig rig;
    const std::vector<Sample> samples = Ramp(80000);
    const auto source = MemorySource::Make(samples, 8000, 1);
    ASSERT_TRUE(rig.Start(source));
    EXPECT_EQ(source->GetPosition(), 70 * 800) << "seven seconds read ahead";
    EXPECT_EQ(rig.log.Take(), (Calls{"playing", "position 0"}));
    for (int heard = 1; heard <= 3; ++heard) {
        SCOPED_TRACE(heard);
        rig.Step();
        EXPECT_EQ(rig.log.Take(), Calls{"position " + std::to_string(heard * 1000)});
        // Each buffer that is heard makes room for one more read.
        EXPECT_EQ(source->GetPosition(), (70 + heard) * 800);
    }
    EXPECT_EQ(rig.Output().Played(), Device16(samples, 0, 3 * 800));
}

TEST(SoundPlayer, LevelsReachTheListenerWhenTheirBlockIsHeard) {
    struct Case {
        int channels;
        bool wanted;
        // Only the first channel carries sound; the second channel is silent and reads −127 in
        // every block.
        Calls heard;  // calls after each of three buffers has been heard
    };
    const Case cases[] = {
        {1,
         true,
         {"position 1000", "levels 0", "position 2000", "levels -127", "position 3000",
          "levels -6"}},
        {2,
         true,
         {"position 1000", "levels 0 -127", "position 2000", "levels -127 -127", "position 3000",
          "levels -6 -127"}},
        {1, false, {"position 1000", "position 2000", "position 3000"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + (c.wanted ? " wanted" : " not wanted"));
        // A 0 dB block, a silent one and a −6 dB one on the first channel, then silence.
        std::vector<Sample> samples(static_cast<size_t>(80000) * c.channels, 0);
        const auto loud = Sine(8000, 1000, 131072, 800);
        const auto half = Sine(8000, 1000, 65536, 800);
        for (size_t i = 0; i < 800; ++i) {
            samples[i * c.channels] = loud[i];
            samples[(1600 + i) * c.channels] = half[i];
        }
        Rig rig;
        rig.player.SetLevelsWanted(c.wanted);
        ASSERT_TRUE(rig.Start(MemorySource::Make(samples, 8000, c.channels)));
        // Levels are measured when a block is read but are reported only after its position is
        // heard.
        EXPECT_EQ(rig.log.Take(), (Calls{"playing", "position 0"})) << "measured, not yet heard";
        for (int i = 0; i < 3; ++i) rig.Step();
        EXPECT_EQ(rig.log.Take(), c.heard);
    }
}

TEST(SoundPlayer, RepositionReportsAtOnceAndPlaysOnFromThere) {
    Rig rig;
    const std::vector<Sample> samples = Ramp(160000);
    ASSERT_TRUE(rig.Start(MemorySource::Make(samples, 8000, 1)));
    rig.Step();
    rig.Step();
    rig.log.Take();

    rig.player.Reposition(40000);
    // Moving to 40000 frames is reported at once as 40000 × 1.25 = 50000 ticks.
    EXPECT_EQ(rig.log.Take(), Calls{"position 50000"}) << "before the worker has done anything";
    rig.Settle();
    EXPECT_TRUE(rig.log.calls.empty()) << "nothing from before the move";
    // The queue is refilled to 70 buffers from the new place.
    EXPECT_EQ(rig.Output().QueuedBuffers(), 70u);
    rig.Step();
    rig.Step();
    EXPECT_EQ(rig.log.Take(), (Calls{"position 51000", "position 52000"}));
    EXPECT_EQ(rig.Output().Played(), [&] {
        // Two buffers were heard before the move, then two from frame 40000 on.
        auto played = Device16(samples, 0, 1600);
        const auto after = Device16(samples, 40000, 41600);
        played.insert(played.end(), after.begin(), after.end());
        return played;
    }());
}

TEST(SoundPlayer, AMoveJustAfterTheEndWasReachedPlaysOnFromThere) {
    Rig rig;
    const std::vector<Sample> samples = Ramp(2400);  // 0.3 s
    ASSERT_TRUE(rig.Start(MemorySource::Make(samples, 8000, 1)));
    // The worker hears the end and says so, but the owner has not handled that yet.
    for (int i = 0; i < 3; ++i) {
        rig.backend.Advance(100);
        ASSERT_TRUE(rig.backend.Clock().WaitUntilIdle());
    }
    rig.player.Reposition(0);
    for (int i = 0; i < 10 && rig.player.IsOpen(); ++i) rig.Step();
    EXPECT_FALSE(rig.player.IsOpen());
    EXPECT_EQ(rig.log.calls.back(), "stopped");
    const std::vector<int16_t> once = Device16(samples);
    std::vector<int16_t> twice = once;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(rig.Output().Played(), twice);
}

TEST(SoundPlayer, CardThatFinishesNothingEndsPlaybackAfter280Waits) {
    Rig rig;
    rig.Output().SetFaults(Faults([](auto& f) { f.stalled = true; }));
    ASSERT_TRUE(rig.Start(MemorySource::Make(Ramp(80000), 8000, 1)));
    rig.log.Take();
    // 279 steps of 100 ms. The 280th step is where the stalled card makes the player give up.
    for (int i = 0; i < 279; ++i) rig.Step();
    EXPECT_TRUE(rig.log.calls.empty()) << "27.9 s without a finished buffer";
    EXPECT_TRUE(rig.player.IsOpen());
    rig.Step();
    // The position jumps to the whole source, 80000 × 1.25 = 100000 ticks, just as when playback
    // really ends.
    EXPECT_EQ(rig.log.Take(), (Calls{"position 100000", "stopped"})) << "ended as at the end";
    EXPECT_FALSE(rig.Output().IsOpen());
    EXPECT_EQ(rig.Output().QueuedBuffers(), 0u);
}

TEST(SoundPlayer, CardThatStopsTakingBuffersEndsPlayback) {
    Rig rig;
    ASSERT_TRUE(rig.Start(MemorySource::Make(Ramp(80000), 8000, 1)));
    rig.Step();
    rig.log.Take();
    rig.Output().SetFaults(Faults([](auto& f) { f.refusesBuffers = true; }));
    rig.Step();
    EXPECT_EQ(rig.log.Take(), (Calls{"position 100000", "stopped"}));
    EXPECT_FALSE(rig.Output().IsOpen());
    EXPECT_FALSE(rig.player.IsRunning());
}

TEST(SoundPlayer, StartFailsCleanlyAndThePlayerStaysUsable) {
    struct Case {
        const char* name;
        std::function<void(Rig&)> setUp;
        std::function<audio::AudioSourcePtr()> source;
    };
    const auto good = [] { return MemorySource::Make(Ramp(8000), 8000, 1); };
    const Case cases[] = {
        {"no source", [](Rig&) {}, [] { return audio::AudioSourcePtr(); }},
        {"invalid source", [](Rig&) {}, [] { return MemorySource::Make(Ramp(800), 0, 1); }},
        {"busy device",
         [](Rig& rig) { rig.Output().SetFaults(Faults([](auto& f) { f.busy = true; })); }, good},
        {"unsupported rate",
         [](Rig& rig) { rig.Output().SetFaults(Faults([](auto& f) { f.rates = {44100}; })); },
         good},
        {"no such device", [](Rig& rig) { rig.player.SetDevice(3); }, good},
        {"open elsewhere",
         [](Rig& rig) {
             // Static, so the event outlives this lambda for as long as the device opened with it
             // exists.
             static platform::Event finished;
             rig.heldElsewhere = rig.backend.OpenPlayback(0, {1, 8000}, finished);
             ASSERT_TRUE(rig.heldElsewhere);
         },
         good},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        c.setUp(rig);
        EXPECT_FALSE(rig.Start(c.source()));
        EXPECT_TRUE(rig.log.calls.empty());
        EXPECT_FALSE(rig.player.IsOpen());
        EXPECT_FALSE(rig.player.IsRunning());
        // The device is open only when it was opened outside the player.
        EXPECT_EQ(rig.Output().IsOpen(), rig.heldElsewhere != nullptr);

        // Clears the faults, the device choice and the outside holder, so the same rig must then
        // start normally.
        rig.Output().SetFaults({});
        rig.player.SetDevice(0);
        rig.heldElsewhere.reset();
        EXPECT_TRUE(rig.Start(good()));
        rig.Step();
        EXPECT_EQ(rig.log.Take(), (Calls{"playing", "position 0", "position 1000"}));
    }
}

TEST(SoundPlayer, StartTriesTheDeviceTwice) {
    Rig rig;
    // One refused open still succeeds; two refused opens make Start fail.
    rig.Output().SetFaults(Faults([](auto& f) { f.refuseOpens = 1; }));
    EXPECT_TRUE(rig.Start(MemorySource::Make(Ramp(8000), 8000, 1)));
    rig.player.Close();
    rig.Output().SetFaults(Faults([](auto& f) { f.refuseOpens = 2; }));
    EXPECT_FALSE(rig.Start(MemorySource::Make(Ramp(8000), 8000, 1)));
}

TEST(SoundPlayer, SourceBeyond16BitsIsLimitedRatherThanWrapped) {
    Rig rig;
    // Steady at the top of a 0x200000 full scale: played as it is, it would wrap to −1.
    const auto source = MemorySource::Make(std::vector<Sample>(8000, 0x1FFFF0), 8000, 1, 0x200000);
    ASSERT_TRUE(rig.Start(source));
    for (int i = 0; i < 3; ++i) rig.Step();
    const std::vector<int16_t> played = rig.Output().Played();
    // Three 100 ms steps at 8000 Hz are 2400 frames.
    ASSERT_EQ(played.size(), 2400u);
    for (int16_t sample : played) ASSERT_GE(sample, 30000);
}

TEST(SoundPlayer, CloseStopsTheWorkerAndTheDevice) {
    Rig rig;
    ASSERT_TRUE(rig.Start(MemorySource::Make(Ramp(80000), 8000, 1)));
    rig.Step();
    rig.log.Take();
    rig.player.Close();
    EXPECT_EQ(rig.log.Take(), Calls{"stopped"});
    EXPECT_FALSE(rig.player.IsRunning());
    EXPECT_FALSE(rig.Output().IsOpen());
    rig.Step();
    // Only the buffer heard before Close was played.
    EXPECT_EQ(rig.Output().Played().size(), 800u);
    EXPECT_TRUE(rig.log.calls.empty()) << "no notice survives the close";

    // Start on an open player closes what plays first.
    ASSERT_TRUE(rig.Start(MemorySource::Make(Ramp(80000), 8000, 1)));
    ASSERT_TRUE(rig.Start(MemorySource::Make(Ramp(80000), 8000, 1)));
    EXPECT_EQ(rig.log.Take(), (Calls{"playing", "position 0", "stopped", "playing", "position 0"}));
}

// The owner never waits for a block being read, Close leaves a worker that does not stop in
// time to end by itself, and the player is not destroyed before that worker has ended.
TEST(SoundPlayer, AStalledReadHoldsUpNeitherTheOwnerNorOutlivesThePlayer) {
    VirtualAudioBackend backend;
    platform::Dispatcher dispatcher;
    // The second argument is handed to ClockPlaybackWait unchanged.
    testing_support::ClockPlaybackWait wait{backend.Clock(), 50};
    CallLog log;
    auto player = std::make_unique<SoundPlayer>(backend, dispatcher, wait);
    player->SetListener(&log, kCookie);
    const auto source = std::make_shared<StalledSource>(Ramp(8000));
    ASSERT_TRUE(player->Start(source));
    source->WaitUntilStalled();

    // IsOpen is asked on another thread, so the test ends with a failure instead of hanging if
    // IsOpen waits for the stalled read.
    auto open = std::async(std::launch::async, [&] { return player->IsOpen(); });
    const bool answered = open.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    // Releases the read so the async call and the worker can finish before the test returns.
    if (!answered) source->Release();
    EXPECT_TRUE(answered) << "IsOpen waited for the worker's read";
    EXPECT_TRUE(open.get());
    if (!answered) return;

    player->Close();
    EXPECT_FALSE(player->IsOpen());
    EXPECT_EQ(log.Take(), (Calls{"playing", "position 0", "stopped"}));
    // The stalled worker is still there, so a new Start must be refused.
    EXPECT_FALSE(player->Start(MemorySource::Make(Ramp(800), 8000, 1)))
        << "no second worker starts beside the stalled one";
    EXPECT_FALSE(backend.Playback(0)->IsOpen());

    // The stalled worker goes on once released and still uses the player: ASan reports it
    // if the player went first.
    std::thread releaser([&] {
        // Releases the read only after player.reset() has begun, so the destructor must wait for
        // the worker while it is still stuck.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        source->Release();
    });
    player.reset();
    releaser.join();
}

}  // namespace
