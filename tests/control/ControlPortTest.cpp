/*
 * Tests ControlPort against FakeControlDevices, whose state each test changes between reads. A
 * port is chosen by index from one list: none, game ports, COM ports, then serial adapters and
 * switch devices. ReadControlButtons returns a four-bit button mask. The tests drive opening,
 * exclusive holding and closing, and the fake's modem lines, joystick buttons and plug state.
 * Unplugged devices must read zero and be looked for again only every kReadsBetweenRetries reads.
 */
#include "control/ControlPort.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/FakeControlDevices.h"

namespace {

using control::ControlPort;
using platform::ModemLines;

// The index of the second COM entry, which the port list labels COM2.
constexpr int32_t kCom2 = control::kFirstComPort + 1;

// The name given here is what the port list shows as the device's label.
platform::SwitchDeviceInfo FootControl(const std::string& path) {
    return {path, "Foot Control", 0x1234, 0x5678, "usb-1/input0"};
}

TEST(ControlPortTest, ListsNoneGamePortsComPortsThenAdaptersAndDevices) {
    FakeControlDevices devices;
    devices.adapters = {"/dev/ttyUSB0", "/dev/ttyACM1"};
    devices.Switches(FootControl("/dev/input/event7"));
    std::vector<std::string> labels;
    for (const control::ControlPortEntry& entry : control::ListControlPorts(devices))
        labels.push_back(entry.label);
    // With two adapters before the device, kFirstMachinePort would select ttyUSB0 here. In a fake
    // with no adapters it selects the first switch device.
    EXPECT_EQ(labels,
              (std::vector<std::string>{"None", "GamePort1", "GamePort2", "COM1", "COM2", "COM3",
                                        "COM4", "ttyUSB0", "ttyACM1", "Foot Control"}));
}

TEST(ControlPortTest, SerialLinesAreTheSwitchesAndBothFirstTwoReadAsTheThird) {
    struct Case {
        ModemLines lines;
        uint8_t mask;
    };
    // The four ModemLines fields map in order to bits 1, 2, 4 and 8. The one exception is the
    // first two set with the third clear, which reads as bit 4 alone.
    const Case cases[] = {
        {{false, false, false, false}, 0},
        {{true, false, false, false}, 1},
        {{false, true, false, false}, 2},
        {{true, true, false, false}, 4},  // CTS and DSR alone: Button/Pedal 3
        {{false, false, true, false}, 4},
        {{false, false, false, true}, 8},
        {{true, true, true, false}, 7},  // with RI as well: no remapping
        {{true, false, false, true}, 9},
        {{true, true, true, true}, 15},
    };
    FakeControlDevices devices;
    devices.Serial("COM2");
    ControlPort port(devices);
    // The port is opened once, and each case below changes only the fake's lines, so reads reflect
    // line changes without reopening.
    ASSERT_TRUE(port.OpenControlPort(kCom2));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "expected mask " << int{c.mask});
        devices.Serial("COM2").lines = c.lines;
        EXPECT_EQ(port.ReadControlButtons(), c.mask);
    }
}

TEST(ControlPortTest, PortsThatCannotBeOpenedReadNothing) {
    FakeControlDevices devices;
    devices.Serial("COM1").held = true;  // another program has it
    struct Case {
        int32_t port;
        const char* what;
    };
    const Case cases[] = {{control::kNoPort, "None"},
                          {-5, "a negative number"},
                          {99, "a number beyond the list"},
                          {control::kFirstComPort, "a port in use"},
                          {kCom2, "a port the machine does not have"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ControlPort port(devices);
        EXPECT_FALSE(port.OpenControlPort(c.port));
        // Fifty reads all stay zero, so a failed open never turns into a working port on later
        // reads.
        for (int i = 0; i < 50; ++i) EXPECT_EQ(port.ReadControlButtons(), 0);
    }
}

TEST(ControlPortTest, OnePortHoldsASerialPortUntilItCloses) {
    FakeControlDevices devices;
    devices.Serial("COM2");
    ControlPort first(devices);
    ASSERT_TRUE(first.OpenControlPort(kCom2));
    devices.Serial("COM2").held = true;  // the fake's stand-in for the exclusive open
    ControlPort second(devices);
    EXPECT_FALSE(second.OpenControlPort(kCom2));
    // Closing releases the port, and a second close on an already closed port must do nothing.
    first.CloseControlPort();
    first.CloseControlPort();  // harmless
    devices.Serial("COM2").held = false;
    EXPECT_TRUE(second.OpenControlPort(kCom2));
}

TEST(ControlPortTest, GamePortOpensWithoutAJoystickAndFindsOnePluggedInLater) {
    FakeControlDevices devices;
    devices.Joystick(1).present = false;
    ControlPort port(devices);
    ASSERT_TRUE(port.OpenControlPort(control::kFirstGamePort + 1));
    // Buttons set while the joystick is absent must not show through until the port has found it.
    devices.Joystick(1).buttons = 0b0001;
    for (int i = 0; i < ControlPort::kReadsBetweenRetries + 1; ++i)
        EXPECT_EQ(port.ReadControlButtons(), 0);
    devices.Joystick(1).PlugIn();
    int reads = 0;
    while (port.ReadControlButtons() == 0 && reads < 2 * ControlPort::kReadsBetweenRetries) ++reads;
    EXPECT_LT(reads, 2 * ControlPort::kReadsBetweenRetries) << "the joystick was not found";
    devices.Joystick(1).buttons = 0b1011;  // only the first four buttons count, 1 + 2 is not 3
    EXPECT_EQ(port.ReadControlButtons(), 0b1011);
}

TEST(ControlPortTest, UnpluggedDeviceReadsNothingAndIsFoundAgainAtItsNewPath) {
    FakeControlDevices devices;
    FakeControlDevices::Device& pedal = devices.Switches(FootControl("/dev/input/event7"));
    ControlPort port(devices);
    // With no adapters in this fake, the first machine port is the Foot Control switch device.
    ASSERT_TRUE(port.OpenControlPort(control::kFirstMachinePort));
    pedal.buttons = 0b0010;
    EXPECT_EQ(port.ReadControlButtons(), 0b0010);

    pedal.Unplug();
    // The read right after unplugging already returns zero; it does not wait for a retry.
    EXPECT_EQ(port.ReadControlButtons(), 0) << "a held switch of an unplugged pedal is let go";
    devices.MoveSwitches("/dev/input/event7", "/dev/input/event9");
    pedal.PlugIn();
    int reads = 0;
    while (port.ReadControlButtons() == 0 && reads < 2 * ControlPort::kReadsBetweenRetries) ++reads;
    EXPECT_LT(reads, 2 * ControlPort::kReadsBetweenRetries) << "the pedal was not found again";
    // Together with the bound above, the search happens roughly once per kReadsBetweenRetries
    // reads rather than on each read.
    EXPECT_GE(reads, ControlPort::kReadsBetweenRetries - 1) << "looked for it at every sample";
}

TEST(ControlPortTest, UnpluggedSerialAdapterComesBack) {
    FakeControlDevices devices;
    devices.adapters = {"/dev/ttyUSB0"};
    FakeControlDevices::Device& adapter = devices.Serial("/dev/ttyUSB0");
    adapter.lines = ModemLines{false, false, false, true};
    ControlPort port(devices);
    // The adapter is the first machine port because adapters come before switch devices in the
    // list.
    ASSERT_TRUE(port.OpenControlPort(control::kFirstMachinePort));
    EXPECT_EQ(port.ReadControlButtons(), 8);
    adapter.Unplug();
    EXPECT_EQ(port.ReadControlButtons(), 0);
    adapter.PlugIn();
    // kReadsBetweenRetries + 1 reads are discarded, enough for at least one retry to reopen the
    // adapter.
    for (int i = 0; i <= ControlPort::kReadsBetweenRetries; ++i)
        static_cast<void>(port.ReadControlButtons());
    EXPECT_EQ(port.ReadControlButtons(), 8);
}

}  // namespace
