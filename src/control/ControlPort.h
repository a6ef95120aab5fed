#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/control/ControlDevices.h"

namespace control {

// Port numbers as stored in "port" and listed to the author: the list position.
inline constexpr int32_t kNoPort = 0;
inline constexpr int32_t kFirstGamePort = 1;  // "GamePort1", joystick 0; 2 is joystick 1
inline constexpr int32_t kFirstComPort = 3;   // "COM1"; 6 is "COM4"
inline constexpr int32_t kComPortCount = 4;
// USB serial adapters and then input event devices follow "COM4" in the list.
inline constexpr int32_t kFirstMachinePort = kFirstComPort + kComPortCount;

// Switch masks: bit 0 … 3 for Button/Pedal 1 … 4.
using SwitchMask = uint8_t;
inline constexpr int kSwitchCount = 4;

// One entry of the port list.
struct ControlPortEntry {
    enum class Kind : uint8_t { kNone, kGamePort, kSerial, kSwitchDevice };
    Kind kind = Kind::kNone;
    std::string label;       // as listed: "GamePort1", "COM3", "ttyUSB0", a product name
    int joystick = -1;       // kGamePort: joystick 0 or 1
    std::string serialName;  // kSerial: "COM1" … or an adapter path
    platform::SwitchDeviceInfo device{};  // kSwitchDevice
};

// The port list in order, whose positions are the port numbers: "None", "GamePort1",
// "GamePort2", "COM1" … "COM4", then the USB serial adapters and the input event devices the
// machine has now.
std::vector<ControlPortEntry> ListControlPorts(platform::ControlDevices& devices);

// The switches of "Button/Pedal 1" … "Button/Pedal 4" read from one port: the modem status
// lines of a serial port (CTS, DSR, RI, carrier detect), or the first four buttons of a
// joystick or input event device. A device that cannot be read (unplugged) reads as no switch
// held, and is looked for again about once a second until it is back, so a pedal plugged in
// again works without the author doing anything.
//
// The devices must outlive this object. Main thread only; nothing here blocks.
class ControlPort {
  public:
    explicit ControlPort(platform::ControlDevices& devices) : m_devices(devices) {}

    // Closes what was open and opens port `port`. False for "None", a number beyond the list,
    // or a serial port or device that cannot be opened (absent, or in use); a game port opens
    // whether or not a joystick is attached (it then reads 0).
    bool OpenControlPort(int32_t port);
    // The switches held now. Switches 1 and 2 together and nothing else read as switch 3
    // alone: a middle pedal that closes both lines is Button/Pedal 3.
    SwitchMask ReadControlButtons();
    // Safe to call repeatedly.
    void CloseControlPort();

    int32_t Port() const { return m_port; }

    // Reads between two attempts to find a device again that could not be read.
    static constexpr int kReadsBetweenRetries = 20;

  private:
    SwitchMask ReadSwitches();
    // Opens the device of m_entry again (a device may have come back at another path).
    void Reopen();

    platform::ControlDevices& m_devices;
    int32_t m_port = kNoPort;
    ControlPortEntry m_entry{};
    std::unique_ptr<platform::SerialLines> m_serial;
    std::unique_ptr<platform::SwitchButtons> m_buttons;
    int m_retryCountdown = 0;
};

}  // namespace control
