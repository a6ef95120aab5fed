#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The switch boxes a dictation pedal or hand-unit is read through: serial ports whose modem
// status lines carry the switches, joysticks whose buttons are the switches, and input event
// devices (USB foot controls and dictation microphones) whose first buttons or keys are. One
// backend per platform implements ControlDevices; tests use a fake of their own.
namespace platform {

// The modem status input lines of a serial port.
struct ModemLines {
    bool clearToSend = false;
    bool dataSetReady = false;
    bool ringIndicator = false;
    bool carrierDetect = false;
};

// An open serial port, held without sharing: while it is open nobody else can open it.
class SerialLines {
  public:
    virtual ~SerialLines() = default;
    // The lines now; nothing when the status cannot be read (the adapter was unplugged).
    virtual std::optional<ModemLines> ReadModemLines() = 0;
};

// An open device with buttons: a joystick, or an input event device.
class SwitchButtons {
  public:
    virtual ~SwitchButtons() = default;
    // The first four buttons held now, as bits 0 … 3; nothing when the device cannot be read
    // any more (it was unplugged). Never blocks.
    virtual std::optional<uint8_t> ReadButtons() = 0;
};

// An input event device that can serve as a switch box, as it is listed.
struct SwitchDeviceInfo {
    std::string path;  // where it is now (it may come back elsewhere when plugged in again)
    std::string name;  // the product name the device gives
    uint16_t vendor = 0;
    uint16_t product = 0;
    std::string physical;  // where it is plugged in, "" when the device does not say
};

class ControlDevices {
  public:
    virtual ~ControlDevices() = default;
    // USB serial adapters present now, in name order (listed after "COM1" … "COM4").
    virtual std::vector<std::string> SerialAdapters() = 0;
    // Input event devices present now that can be read and look like switch boxes (buttons or
    // a few keys; no pointer, no full keyboard), in path order.
    virtual std::vector<SwitchDeviceInfo> SwitchDevices() = 0;
    // Opens "COM1" … "COM4" or an adapter named by SerialAdapters for reading the lines, with
    // its line settings unchanged; null when it is absent or in use.
    virtual std::unique_ptr<SerialLines> OpenSerial(const std::string& name) = 0;
    // Joystick 0 or 1; null when it is not there.
    virtual std::unique_ptr<SwitchButtons> OpenJoystick(int index) = 0;
    // An input event device by its path; null when it is gone or cannot be read.
    virtual std::unique_ptr<SwitchButtons> OpenSwitchDevice(const std::string& path) = 0;
};

// The devices of this machine.
ControlDevices& SystemControlDevices();

}  // namespace platform
