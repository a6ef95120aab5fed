#pragma once

#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/control/ControlDevices.h"

// Switch boxes whose lines and buttons a test sets: serial ports by name with their modem
// lines, joysticks and input event devices with their buttons. Each can be unplugged (reads
// fail, opening fails) and plugged in again; a serial port can be held by another program.
class FakeControlDevices final : public platform::ControlDevices {
  public:
    struct Device {
        bool present = true;
        bool held = false;  // serial: opened by somebody else
        std::optional<platform::ModemLines> lines = platform::ModemLines{};  // nothing: unreadable
        uint8_t buttons = 0;
        int opens = 0;
        int reads = 0;
        int unplugs = 0;
        // A handle opened before an unplugging stays dead, as a file descriptor does.
        void Unplug() {
            present = false;
            ++unplugs;
        }
        void PlugIn() { present = true; }
    };

    Device& Serial(const std::string& name) { return m_serial[name]; }
    Device& Joystick(int index) { return m_joystick[index]; }
    // An input event device, listed at `path` while present.
    Device& Switches(const platform::SwitchDeviceInfo& info) {
        for (Entry& entry : m_switches)
            if (entry.info.path == info.path) return entry.device;
        m_switches.push_back({info, {}});
        return m_switches.back().device;
    }
    void MoveSwitches(const std::string& from, const std::string& to) {
        for (Entry& entry : m_switches)
            if (entry.info.path == from) entry.info.path = to;
    }
    std::vector<std::string> adapters;

    std::vector<std::string> SerialAdapters() override { return adapters; }
    std::vector<platform::SwitchDeviceInfo> SwitchDevices() override {
        std::vector<platform::SwitchDeviceInfo> listed;
        for (const Entry& entry : m_switches)
            if (entry.device.present) listed.push_back(entry.info);
        return listed;
    }
    std::unique_ptr<platform::SerialLines> OpenSerial(const std::string& name) override {
        auto found = m_serial.find(name);
        if (found == m_serial.end() || !found->second.present || found->second.held) return nullptr;
        ++found->second.opens;
        return std::make_unique<Lines>(found->second);
    }
    std::unique_ptr<platform::SwitchButtons> OpenJoystick(int index) override {
        auto found = m_joystick.find(index);
        if (found == m_joystick.end() || !found->second.present) return nullptr;
        ++found->second.opens;
        return std::make_unique<Buttons>(found->second);
    }
    std::unique_ptr<platform::SwitchButtons> OpenSwitchDevice(const std::string& path) override {
        for (Entry& entry : m_switches) {
            if (entry.info.path != path || !entry.device.present) continue;
            ++entry.device.opens;
            return std::make_unique<Buttons>(entry.device);
        }
        return nullptr;
    }

  private:
    // An opened device reads the test's state until it is unplugged; one that comes back must
    // be opened anew.
    struct Lines final : platform::SerialLines {
        explicit Lines(Device& d) : device(d), generation(d.unplugs) {}
        std::optional<platform::ModemLines> ReadModemLines() override {
            ++device.reads;
            if (!device.present || device.unplugs != generation) return std::nullopt;
            return device.lines;
        }
        Device& device;
        int generation;
    };
    struct Buttons final : platform::SwitchButtons {
        explicit Buttons(Device& d) : device(d), generation(d.unplugs) {}
        std::optional<uint8_t> ReadButtons() override {
            ++device.reads;
            if (!device.present || device.unplugs != generation) return std::nullopt;
            return device.buttons;
        }
        Device& device;
        int generation;
    };
    struct Entry {
        platform::SwitchDeviceInfo info;
        Device device;
    };

    std::map<std::string, Device> m_serial;
    std::map<int, Device> m_joystick;
    std::deque<Entry> m_switches;  // references to its devices stay valid
};
