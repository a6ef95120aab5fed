#include <QKeyEvent>

#include <gtest/gtest.h>

#include <vector>

#include "ui/DialogMessages.h"
#include "ui/HeldKeys.h"
#include "ui/VirtualKeys.h"

namespace ui_test {
namespace {

TEST(VirtualKeysTest, QtKeysMapToTheStoredKeyCodes) {
    struct Case {
        Qt::Key key;
        bool keypad;
        uint32_t code;
    };
    const Case cases[] = {
        {Qt::Key_Return, false, 13},  {Qt::Key_Enter, true, 13},    {Qt::Key_Escape, false, 27},
        {Qt::Key_End, false, 35},     {Qt::Key_End, true, 35},      {Qt::Key_Home, false, 36},
        {Qt::Key_Left, false, 37},    {Qt::Key_Down, false, 40},    {Qt::Key_Insert, false, 45},
        {Qt::Key_Delete, false, 46},  {Qt::Key_0, false, 48},       {Qt::Key_A, false, 65},
        {Qt::Key_Z, false, 90},       {Qt::Key_0, true, 96},        {Qt::Key_5, true, 101},
        {Qt::Key_Clear, true, 12},    {Qt::Key_Period, true, 110},  {Qt::Key_Plus, true, 107},
        {Qt::Key_F1, false, 112},     {Qt::Key_F5, false, 116},     {Qt::Key_F12, false, 123},
        {Qt::Key_Exclam, false, '1'}, {Qt::Key_Shift, false, 16},   {Qt::Key_Control, false, 17},
        {Qt::Key_Alt, false, 18},     {Qt::Key_Period, false, 190}, {Qt::Key_unknown, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + (c.keypad ? " keypad" : ""));
        EXPECT_EQ(ui::VirtualKeyFromQt(c.key, c.keypad), c.code);
    }
}

// Hot keys are grabbed by the keysym of their stored code and listed by the key's name; codes
// that name no key give neither.
TEST(VirtualKeysTest, StoredCodesNameTheirKeysAndKeysyms) {
    struct Case {
        uint32_t code;
        uint32_t keysym;
        const char* name;
    };
    const Case cases[] = {
        {13, 0xff0d, "Return"}, {'R', 'r', "R"},      {'7', '7', "7"},
        {116, 0xffc2, "F5"},    {135, 0xffd5, "F24"}, {96, 0xffb0, "Num+0"},
        {110, 0xffae, "Num+."}, {37, 0xff51, "Left"}, {46, 0xffff, "Del"},
        {186, 0x3b, ";"},       {0, 0, ""},           {70000, 0, ""},
        {255, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(ui::KeysymFromVirtualKey(c.code), c.keysym);
        EXPECT_EQ(ui::VirtualKeyName(c.code), c.name);
    }
    // Every code the window's keys map to has a keysym to be grabbed by.
    for (int qtKey : {Qt::Key_Escape, Qt::Key_Home, Qt::Key_Insert, Qt::Key_Space, Qt::Key_Tab})
        EXPECT_NE(ui::KeysymFromVirtualKey(ui::VirtualKeyFromQt(qtKey, false)), 0u) << qtKey;
}

TEST(VirtualKeysTest, KeyEventsBecomeKeyMessages) {
    struct Case {
        const char* name;
        QEvent::Type type;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool repeat;
        uint32_t message;
        uintptr_t code;
        intptr_t lParam;
    };
    const intptr_t up = ui::kKeyWasDownBit | ui::kKeyReleasedBit;
    const Case cases[] = {
        {"F5 down", QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier, false, ui::kKeyDownMessage, 116,
         1},
        {"F5 repeat", QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier, true, ui::kKeyDownMessage, 116,
         1 | ui::kKeyWasDownBit},
        {"F5 up", QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier, false, ui::kKeyUpMessage, 116,
         1 | up},
        {"Ctrl+N", QEvent::KeyPress, Qt::Key_N, Qt::ControlModifier, false, ui::kKeyDownMessage,
         'N', 1},
        {"Alt+X", QEvent::KeyPress, Qt::Key_X, Qt::AltModifier, false, ui::kSysKeyDownMessage, 'X',
         1 | ui::kKeyAltDownBit},
        {"F10 is a system key", QEvent::KeyPress, Qt::Key_F10, Qt::NoModifier, false,
         ui::kSysKeyDownMessage, 121, 1},
        {"F10 up", QEvent::KeyRelease, Qt::Key_F10, Qt::NoModifier, false, ui::kSysKeyUpMessage,
         121, 1 | up},
        {"keypad 1", QEvent::KeyPress, Qt::Key_1, Qt::KeypadModifier, false, ui::kKeyDownMessage,
         97, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QKeyEvent event(c.type, c.key, c.modifiers);
        const auto message = ui::KeyMessageFromEvent(event, c.repeat);
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(message->message, c.message);
        EXPECT_EQ(message->wParam, c.code);
        EXPECT_EQ(message->lParam, c.lParam);
    }
    EXPECT_FALSE(ui::KeyMessageFromEvent(
        QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier), false));
}

// A held key is one press, repeats and one release, whichever way the display repeats it.
TEST(VirtualKeysTest, HeldKeysTellRepeatsFromNewPresses) {
    using Kind = ui::HeldKeys::Kind;
    struct Event {
        bool press;
        uint32_t key;
        bool markedRepeat;
        Kind expected;
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
    };
    const Case cases[] = {
        {"detectable auto-repeat: presses of a key that is down",
         {{true, 71, false, Kind::kPress},
          {true, 71, false, Kind::kRepeat},
          {true, 71, false, Kind::kRepeat},
          {false, 71, false, Kind::kRelease},
          {true, 71, false, Kind::kPress}}},
        {"release-and-press pairs marked as repeats",
         {{true, 71, false, Kind::kPress},
          {false, 71, true, Kind::kRepeatRelease},
          {true, 71, true, Kind::kRepeat},
          {false, 71, false, Kind::kRelease}}},
        {"another key in between",
         {{true, 71, false, Kind::kPress},
          {true, 75, false, Kind::kPress},
          {true, 71, false, Kind::kRepeat},
          {false, 75, false, Kind::kRelease},
          {true, 75, false, Kind::kPress}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::HeldKeys keys;
        for (size_t i = 0; i < c.events.size(); ++i) {
            SCOPED_TRACE(i);
            const Event& e = c.events[i];
            EXPECT_EQ(
                e.press ? keys.Press(e.key, e.markedRepeat) : keys.Release(e.key, e.markedRepeat),
                e.expected);
        }
    }
    // Focus went elsewhere while the key was down: its next press is a new one.
    ui::HeldKeys keys;
    EXPECT_EQ(keys.Press(71, false), Kind::kPress);
    keys.Clear();
    EXPECT_EQ(keys.Press(71, false), Kind::kPress);
}

}  // namespace
}  // namespace ui_test
