#include "control/ControlCommands.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "control/ControlCommandTable.h"

namespace {

using control::ControlCommands;
using control::kHotKeyHoldMs;
using control::kKeyAndPedalHoldMs;
using control::kPlayCommand;
using control::kRecordCommand;
using Calls = std::vector<std::string>;

// Records every call and keeps the transport state the way the main window does: recording
// and playback exclude each other and Stop ends either.
class RecordingTarget : public control::ControlCommandTarget {
  public:
    bool IsRecording() const override { return recording; }
    bool IsPlaying() const override { return playing; }
    void RestoreAndActivate() override { calls.push_back("RestoreAndActivate"); }
    void Minimize() override { calls.push_back("Minimize"); }
    void Record() override {
        calls.push_back("Record");
        recording = true;
        playing = false;
    }
    void Play() override {
        calls.push_back("Play");
        playing = true;
        recording = false;
    }
    void Stop() override {
        calls.push_back("Stop");
        recording = playing = false;
    }
    void GoToStart() override { calls.push_back("GoToStart"); }
    void GoToEnd() override { calls.push_back("GoToEnd"); }
    void NewDictation() override { calls.push_back("NewDictation"); }
    void SendDictation() override { calls.push_back("SendDictation"); }
    void PressButton(int32_t id) override { calls.push_back("Press " + std::to_string(id)); }
    void ReleaseButton(int32_t id) override { calls.push_back("Release " + std::to_string(id)); }

    bool IsRunning() const { return recording || playing; }

    bool recording = false;
    bool playing = false;
    Calls calls;
};

struct Fixture {
    RecordingTarget target;
    ControlCommands commands{target};
};

TEST(ControlCommandTable, NamesInStoredIndexOrderAndOnlyValidIndexesFound) {
    const char* names[] = {"No Action",    "Open Orvane",          "Minimize Orvane", "Record",
                           "Play",         "Go to start",          "Go to end",       "Rewind",
                           "Fast Forward", "Create New Dictation", "Send Dictation"};
    ASSERT_EQ(std::size(names), static_cast<size_t>(control::kControlCommandCount));
    for (int32_t i = 0; i < control::kControlCommandCount; ++i) {
        SCOPED_TRACE(i);
        const auto entry = control::FindControlCommand(i);
        ASSERT_TRUE(entry.has_value());
        EXPECT_EQ(entry->name, names[i]);
    }
    for (int32_t bad : {-1, 11, 12, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(control::FindControlCommand(bad).has_value());
    }
    EXPECT_EQ(control::FindControlCommand(7)->buttonId, 212);
    EXPECT_EQ(control::FindControlCommand(8)->buttonId, 213);
}

// Every command but Record and Play: what a press and a release call, and whether the press
// asks for a release.
TEST(ControlCommands, PressAndReleaseMapToTargetOperations) {
    struct Case {
        int32_t index;
        bool wantsRelease;
        Calls onPress;
        Calls onRelease;
    };
    const Case cases[] = {
        {0, false, {}, {}},
        {1, false, {"RestoreAndActivate"}, {}},
        {2, false, {"Minimize"}, {}},
        {5, false, {"GoToStart"}, {}},
        {6, false, {"GoToEnd"}, {}},
        {7, true, {"Press 212"}, {"Release 212"}},
        {8, true, {"Press 213"}, {"Release 213"}},
        {9, false, {"NewDictation"}, {}},
        {10, false, {"SendDictation"}, {}},
        {11, false, {}, {}},
        {-1, false, {}, {}},
        {INT_MAX, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        for (bool running : {false, true}) {
            Fixture f;
            f.target.recording = running;
            EXPECT_EQ(f.commands.ExecuteControlCommand(c.index, 1000), c.wantsRelease);
            EXPECT_EQ(f.target.calls, c.onPress);
            f.target.calls.clear();
            f.commands.ReleaseControlCommand(c.index, kKeyAndPedalHoldMs, 5000);
            EXPECT_EQ(f.target.calls, c.onRelease);
            EXPECT_EQ(f.target.recording, running);
            EXPECT_EQ(f.commands.PressTime(), 0u);
        }
    }
}

// Held longer than the threshold: push-to-talk, stopped on release. Up to the threshold
// (inclusive): a tap, which leaves it running.
TEST(ControlCommands, HoldStopsOnReleaseAndTapLatches) {
    struct Case {
        int32_t index;
        uint32_t threshold;
        uint32_t heldMs;
        bool stops;
    };
    const Case cases[] = {
        {kRecordCommand, kKeyAndPedalHoldMs, 200, false},
        {kRecordCommand, kKeyAndPedalHoldMs, 500, false},
        {kRecordCommand, kKeyAndPedalHoldMs, 501, true},
        {kRecordCommand, kKeyAndPedalHoldMs, 2000, true},
        {kRecordCommand, kHotKeyHoldMs, 600, false},
        {kRecordCommand, kHotKeyHoldMs, 820, false},
        {kRecordCommand, kHotKeyHoldMs, 821, true},
        {kPlayCommand, kKeyAndPedalHoldMs, 0, false},
        {kPlayCommand, kKeyAndPedalHoldMs, 500, false},
        {kPlayCommand, kKeyAndPedalHoldMs, 501, true},
        {kPlayCommand, kHotKeyHoldMs, 820, false},
        {kPlayCommand, kHotKeyHoldMs, 821, true},
        {kPlayCommand, kHotKeyHoldMs, 5000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.index << " threshold " << c.threshold << " held " << c.heldMs);
        Fixture f;
        const uint32_t start = 40000;
        EXPECT_TRUE(f.commands.ExecuteControlCommand(c.index, start));
        EXPECT_EQ(f.commands.PressTime(), start);
        f.commands.ReleaseControlCommand(c.index, c.threshold, start + c.heldMs);
        const std::string started = c.index == kRecordCommand ? "Record" : "Play";
        EXPECT_EQ(f.target.calls, (c.stops ? Calls{started, "Stop"} : Calls{started}));
        EXPECT_EQ(f.target.IsRunning(), !c.stops);
    }
}

// After a tap has latched, pressing again does not restart or move the press time, and the
// next short press stops on release — even within the same millisecond, and whichever
// threshold; then the cycle starts over.
TEST(ControlCommands, TapLatchesAndNextShortPressStops) {
    struct Case {
        int32_t index;
        uint32_t threshold;
        uint32_t gapMs;  // from the first release to the second press
        uint32_t secondHeldMs;
    };
    const Case cases[] = {
        {kRecordCommand, kKeyAndPedalHoldMs, 3000, 100},
        {kRecordCommand, kKeyAndPedalHoldMs, 0, 0},
        {kRecordCommand, kHotKeyHoldMs, 10, 820},
        {kPlayCommand, kKeyAndPedalHoldMs, 1, 50},
        {kPlayCommand, kHotKeyHoldMs, 0, 0},
        {kPlayCommand, kHotKeyHoldMs, 60000, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.index << " threshold " << c.threshold << " gap " << c.gapMs);
        Fixture f;
        const std::string started = c.index == kRecordCommand ? "Record" : "Play";
        uint32_t t = 1000;
        for (int cycle = 0; cycle < 2; ++cycle) {
            SCOPED_TRACE(cycle);
            f.target.calls.clear();
            EXPECT_TRUE(f.commands.ExecuteControlCommand(c.index, t));
            f.commands.ReleaseControlCommand(c.index, c.threshold, t += 150);
            ASSERT_TRUE(f.target.IsRunning());
            const uint32_t latchedPressTime = f.commands.PressTime();

            EXPECT_TRUE(f.commands.ExecuteControlCommand(c.index, t += c.gapMs));
            EXPECT_EQ(f.commands.PressTime(), latchedPressTime);
            EXPECT_EQ(f.target.calls, Calls{started});
            f.commands.ReleaseControlCommand(c.index, c.threshold, t += c.secondHeldMs);
            EXPECT_EQ(f.target.calls, (Calls{started, "Stop"}));
            EXPECT_FALSE(f.target.IsRunning());
            t += 5000;
        }
    }
}

// Record and Play keep one press time: a Play tap while recording is latched starts playback
// from a fresh press time and latches it, and the next Record press measures from its own start.
TEST(ControlCommands, RecordAndPlayShareOnePressTime) {
    Fixture f;
    f.commands.ExecuteControlCommand(kRecordCommand, 1000);
    f.commands.ReleaseControlCommand(kRecordCommand, kKeyAndPedalHoldMs, 1100);
    ASSERT_TRUE(f.target.recording);

    EXPECT_TRUE(f.commands.ExecuteControlCommand(kPlayCommand, 9000));
    EXPECT_EQ(f.commands.PressTime(), 9000u);
    f.commands.ReleaseControlCommand(kPlayCommand, kKeyAndPedalHoldMs, 9200);
    EXPECT_TRUE(f.target.playing);
    EXPECT_EQ(f.target.calls, (Calls{"Record", "Play"}));

    // Record while playing starts recording; held for 2 s it stops on release.
    EXPECT_TRUE(f.commands.ExecuteControlCommand(kRecordCommand, 20000));
    EXPECT_EQ(f.commands.PressTime(), 20000u);
    f.commands.ReleaseControlCommand(kRecordCommand, kKeyAndPedalHoldMs, 22000);
    EXPECT_EQ(f.target.calls, (Calls{"Record", "Play", "Record", "Stop"}));

    // A latched Play is stopped by a tap of Record's release too: the release reads the one
    // shared time.
    f.commands.ExecuteControlCommand(kPlayCommand, 30000);
    f.commands.ReleaseControlCommand(kPlayCommand, kHotKeyHoldMs, 30100);
    f.commands.ReleaseControlCommand(kRecordCommand, kHotKeyHoldMs, 30100);
    EXPECT_FALSE(f.target.IsRunning());
}

// The tick counter wraps after about 49.7 days; elapsed time is taken across the wrap.
TEST(ControlCommands, ElapsedTimeSurvivesTickCounterWrap) {
    struct Case {
        uint32_t pressAt;
        uint32_t releaseAt;
        bool stops;
    };
    const Case cases[] = {
        {0xFFFFFF00u, 0x00000050u, false},  // 336 ms
        {0xFFFFFF00u, 0x00000234u, false},  // 820 ms
        {0xFFFFFF00u, 0x00000235u, true},   // 821 ms
        {0xFFFFFFFFu, 0x00010000u, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pressAt);
        Fixture f;
        f.commands.ExecuteControlCommand(kRecordCommand, c.pressAt);
        f.commands.ReleaseControlCommand(kRecordCommand, kHotKeyHoldMs, c.releaseAt);
        EXPECT_EQ(f.target.IsRunning(), !c.stops);
    }
    // A latch soon after the counter starts moves the press time back across zero.
    Fixture f;
    f.commands.ExecuteControlCommand(kPlayCommand, 100);
    f.commands.ReleaseControlCommand(kPlayCommand, kKeyAndPedalHoldMs, 300);
    ASSERT_TRUE(f.target.IsRunning());
    f.commands.ExecuteControlCommand(kPlayCommand, 350);
    f.commands.ReleaseControlCommand(kPlayCommand, kKeyAndPedalHoldMs, 400);
    EXPECT_EQ(f.target.calls, (Calls{"Play", "Stop"}));
}

}  // namespace
