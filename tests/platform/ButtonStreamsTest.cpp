#include "platform/control/linux/ButtonStreams.h"

#include <fcntl.h>
#include <linux/input.h>
#include <linux/joystick.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::UniqueFd;

// A device's event stream through a pipe: the test writes events, the reader drains them.
struct EventPipe {
    EventPipe() {
        int fds[2];
        if (::pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
            read = UniqueFd(fds[0]);
            write = UniqueFd(fds[1]);
        }
    }
    template <typename T>
    void Send(const std::vector<T>& events) {
        const auto size = static_cast<ssize_t>(events.size() * sizeof(T));
        ASSERT_EQ(::write(write.Get(), events.data(), events.size() * sizeof(T)), size);
    }
    UniqueFd read;
    UniqueFd write;
};

js_event Button(uint8_t number, int16_t value, uint8_t extra = 0) {
    return {0, value, static_cast<uint8_t>(JS_EVENT_BUTTON | extra), number};
}
input_event Key(uint16_t code, int32_t value) {
    input_event event{};
    event.type = EV_KEY;
    event.code = code;
    event.value = value;
    return event;
}
input_event Sync() {
    input_event event{};
    event.type = EV_SYN;
    return event;
}

TEST(ButtonStreamsTest, JoystickKeepsTheFirstFourButtonsFromItsEvents) {
    EventPipe pipe;
    platform::JoystickButtons joystick(std::move(pipe.read));
    EXPECT_EQ(joystick.ReadButtons(), 0) << "nothing arrived yet";
    // The state at opening, then presses, an axis and a fifth button that do not count.
    pipe.Send(std::vector<js_event>{Button(0, 0, JS_EVENT_INIT),
                                    Button(2, 1, JS_EVENT_INIT),
                                    {0, 300, JS_EVENT_AXIS, 0},
                                    Button(4, 1),
                                    Button(3, 1)});
    EXPECT_EQ(joystick.ReadButtons(), 0b1100);
    pipe.Send(std::vector<js_event>{Button(2, 0), Button(0, 1)});
    EXPECT_EQ(joystick.ReadButtons(), 0b1001);
    EXPECT_EQ(joystick.ReadButtons(), 0b1001) << "no news: the state stands";
    pipe.write.Reset();  // unplugged: the stream ends
    EXPECT_EQ(joystick.ReadButtons(), std::nullopt);
}

TEST(ButtonStreamsTest, ManyEventsAtOnceAreAllTaken) {
    EventPipe pipe;
    platform::JoystickButtons joystick(std::move(pipe.read));
    std::vector<js_event> burst;
    for (int i = 0; i < 100; ++i) burst.push_back(Button(1, static_cast<int16_t>(i % 2)));
    pipe.Send(burst);
    EXPECT_EQ(joystick.ReadButtons(), 0b0010) << "the last of them counts";
}

TEST(ButtonStreamsTest, EventDeviceFollowsItsFourSwitchKeys) {
    EventPipe pipe;
    platform::EventButtons pedal(std::move(pipe.read), {BTN_0, BTN_1, BTN_2, 0}, 0b0010);
    EXPECT_EQ(pedal.ReadButtons(), 0b0010) << "the state it was opened with";
    pipe.Send(std::vector<input_event>{Key(BTN_0, 1), Sync(), Key(BTN_1, 0), Key(KEY_A, 1),
                                       Key(BTN_2, 1), Key(BTN_2, 2), Sync()});
    EXPECT_EQ(pedal.ReadButtons(), 0b0101);
    pipe.write.Reset();
    EXPECT_EQ(pedal.ReadButtons(), std::nullopt);
}

TEST(ButtonStreamsTest, SwitchCodesAreTheFirstButtonsElseTheFirstKeys) {
    using Codes = std::array<uint16_t, 4>;
    EXPECT_EQ(platform::ChooseSwitchCodes({KEY_A, KEY_B, BTN_0, BTN_1, BTN_2, BTN_3, BTN_4}),
              (Codes{BTN_0, BTN_1, BTN_2, BTN_3}));
    EXPECT_EQ(platform::ChooseSwitchCodes({KEY_F13, KEY_F14, KEY_F15}),
              (Codes{KEY_F13, KEY_F14, KEY_F15, 0}));
    EXPECT_EQ(platform::ChooseSwitchCodes({KEY_OK, BTN_TRIGGER_HAPPY1}),
              (Codes{BTN_TRIGGER_HAPPY1, 0, 0, 0}));
    EXPECT_EQ(platform::ChooseSwitchCodes({}), (Codes{}));
}

}  // namespace
