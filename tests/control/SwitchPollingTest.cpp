/*
 * Tests that SwitchPolling turns successive button masks into presses and releases sent to a sink.
 * Only bits that changed since the last sample make calls, and they go out in switch order. The
 * assigned command is looked up only when a switch changes.
 */
#include "control/SwitchPolling.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "control/HotKeyCommands.h"
#include "control/RecordingSink.h"

namespace {

using control::SwitchPolling;

TEST(SwitchPollingTest, TransitionsPressAndReleaseInSwitchOrder) {
    RecordingSink sink;
    SwitchPolling polling;
    // Switch i maps to assigned[i], so bit 0 presses 3 and bit 3 presses 9.
    const std::array<control::ControlCommand, 4> assigned{3, 4, 7, 9};
    const auto assignment = [&](int i) { return assigned[static_cast<size_t>(i)]; };
    struct Step {
        uint8_t mask;
        std::vector<std::string> calls;
    };
    // From 0b0100 to 0b1010 three bits change, and the calls follow switch index, mixing presses
    // and releases. Each release carries a 500 ms threshold.
    const Step steps[] = {
        {0b0000, {}},
        {0b0001, {"press 3"}},
        {0b0001, {}},                            // unchanged: nothing
        {0b0100, {"release 3/500", "press 7"}},  // switch 2 joined switch 1: read as switch 3
        {0b1010, {"press 4", "release 7/500", "press 9"}},
        {0b0000, {"release 4/500", "release 9/500"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "mask " << int{step.mask});
        sink.calls.clear();
        polling.Sample(step.mask, assignment, sink);
        EXPECT_EQ(sink.calls, step.calls);
    }
}

TEST(SwitchPollingTest, AssignmentIsReadAtEachTransition) {
    RecordingSink sink;
    SwitchPolling polling;
    control::ControlCommand assigned = control::kRecordCommand;
    int asked = 0;
    const auto assignment = [&](int) {
        ++asked;
        return assigned;
    };
    polling.Sample(1, assignment, sink);
    assigned = control::kPlayCommand;  // changed in the settings file while the switch is held
    polling.Sample(1, assignment, sink);
    polling.Sample(0, assignment, sink);
    // The release sends the command assigned when the switch went up, 4, not the 3 that was
    // pressed. The unchanged second sample asks for nothing, so the lookup runs twice.
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"press 3", "release 4/500"}));
    EXPECT_EQ(asked, 2);
}

TEST(SwitchPollingTest, CommandsOutsideTheTableReachTheSinkAsStored) {
    // The sink (the transport's command operations) ignores them; nothing is remapped here.
    RecordingSink sink;
    SwitchPolling polling;
    // Bits 0 and 1 both go down in one sample, so 11 and then -5 are pressed. RecordingSink
    // answers false for both.
    polling.Sample(
        0b11, [](int i) { return i == 0 ? 11 : -5; }, sink);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"press 11", "press -5"}));
}

}  // namespace
