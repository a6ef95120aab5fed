#include "control/HotKeyCommands.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "control/ControlCommands.h"
#include "control/RecordingSink.h"

namespace {

using control::HotKeyCommands;

// The main window's side of hot keys on a clock moved by hand: reports arrive at given times,
// the release timer fires when its time comes, and the commands run on a transport that only
// knows whether it records or plays.
class HotKeyTimeline final : public control::ControlCommandSink,
                             private control::ControlCommandTarget {
  public:
    explicit HotKeyTimeline(std::vector<control::ControlCommand> assigned)
        : m_assigned(std::move(assigned)) {}

    // A report of hot key `identifier` at `ms`.
    void Report(uint32_t ms, int identifier) {
        RunUntil(ms);
        const int wait = m_hotKeys.OnHotKey(
            identifier, [this](int id) { return m_assigned[static_cast<size_t>(id)]; }, *this);
        if (wait > 0) m_timerAt = ms + static_cast<uint32_t>(wait);
    }
    // Reports every `every` ms from `from` to `to`, as a held key's repeats.
    void Hold(uint32_t from, uint32_t to, int identifier, uint32_t delay = 500,
              uint32_t every = 33) {
        Report(from, identifier);
        for (uint32_t t = from + delay; t < to; t += every) Report(t, identifier);
    }
    void RunUntil(uint32_t ms) {
        while (m_timerAt && *m_timerAt <= ms) {
            m_now = *m_timerAt;
            m_timerAt.reset();
            m_hotKeys.OnReleaseTimer(*this);
        }
        m_now = ms;
    }

    bool PressControlCommand(control::ControlCommand command) override {
        log.push_back("press " + std::to_string(command) + " at " + std::to_string(m_now));
        return m_commands.ExecuteControlCommand(command, m_now);
    }
    void ReleaseControlCommand(control::ControlCommand command, uint32_t thresholdMs) override {
        log.push_back("release " + std::to_string(command) + " at " + std::to_string(m_now));
        m_commands.ReleaseControlCommand(command, thresholdMs, m_now);
    }

    bool recording = false;
    bool playing = false;
    std::optional<uint32_t> stoppedAt;
    int runs = 0;  // commands without a release that ran
    std::vector<std::string> log;
    const HotKeyCommands& HotKeys() const { return m_hotKeys; }

  private:
    bool IsRecording() const override { return recording; }
    bool IsPlaying() const override { return playing; }
    void RestoreAndActivate() override {}
    void Minimize() override {}
    void Record() override { recording = true; }
    void Play() override { playing = true; }
    void Stop() override {
        recording = playing = false;
        stoppedAt = m_now;
    }
    void GoToStart() override { ++runs; }
    void GoToEnd() override { ++runs; }
    void NewDictation() override { ++runs; }
    void SendDictation() override { ++runs; }
    void PressButton(int32_t) override {}
    void ReleaseButton(int32_t) override {}

    std::vector<control::ControlCommand> m_assigned;
    HotKeyCommands m_hotKeys;
    control::ControlCommands m_commands{*this};
    std::optional<uint32_t> m_timerAt;
    uint32_t m_now = 0;
};

TEST(HotKeyCommandsTest, TapLatchesRecordAndTheNextTapStopsAfterItsWait) {
    HotKeyTimeline timeline({control::kRecordCommand});
    timeline.Report(1000, 0);
    timeline.RunUntil(5000);
    EXPECT_TRUE(timeline.recording) << "a tap keeps recording running";
    EXPECT_FALSE(timeline.HotKeys().Active());
    timeline.Report(5000, 0);
    timeline.RunUntil(5599);
    EXPECT_TRUE(timeline.recording);
    timeline.RunUntil(7000);
    EXPECT_FALSE(timeline.recording);
    EXPECT_EQ(timeline.stoppedAt, 5600u);
}

TEST(HotKeyCommandsTest, HeldKeyPlaysWhileHeldAndStopsAQuarterSecondAfterTheLastRepeat) {
    HotKeyTimeline timeline({control::kPlayCommand});
    timeline.Hold(1000, 4000, 0);
    EXPECT_TRUE(timeline.playing) << "playing while held";
    EXPECT_TRUE(timeline.HotKeys().Active());
    timeline.RunUntil(6000);
    EXPECT_FALSE(timeline.playing);
    ASSERT_TRUE(timeline.stoppedAt);
    // The last repeat came within 33 ms before the key went up.
    EXPECT_GE(*timeline.stoppedAt, 4000u - 33 + 250);
    EXPECT_LE(*timeline.stoppedAt, 4000u + 250);
    EXPECT_EQ(timeline.log.size(), 2u) << "one press, one release";
}

TEST(HotKeyCommandsTest, SecondKeyOnlyExtendsTheFirstOnesWait) {
    HotKeyTimeline timeline({control::kRecordCommand, control::kPlayCommand});
    timeline.Report(1000, 0);
    timeline.Report(1400, 1);  // Play's key while Record's is active
    timeline.Report(1600, 1);
    timeline.RunUntil(3000);
    EXPECT_EQ(timeline.log, (std::vector<std::string>{"press 3 at 1000", "release 3 at 1850"}));
    EXPECT_FALSE(timeline.playing);
    EXPECT_FALSE(timeline.recording) << "held 850 ms, beyond the 820 ms threshold: stopped";
}

TEST(HotKeyCommandsTest, CommandsWithoutReleaseRunAtEveryReport) {
    struct Case {
        control::ControlCommand command;
        int runs;
    };
    // Go to start and New run at each repeat; "No Action" and indexes beyond the table do
    // nothing, and none of them leaves a command active.
    const Case cases[] = {{control::kGoToStartCommand, 4},
                          {control::kNewDictationCommand, 4},
                          {control::kNoAction, 0},
                          {11, 0},
                          {-5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << c.command);
        HotKeyTimeline timeline({c.command});
        timeline.Hold(1000, 1590, 0, 500, 33);  // at 1000, 1500, 1533 and 1566
        timeline.RunUntil(3000);
        EXPECT_EQ(timeline.runs, c.runs);
        EXPECT_FALSE(timeline.HotKeys().Active());
        EXPECT_FALSE(timeline.recording || timeline.playing);
    }
}

}  // namespace
