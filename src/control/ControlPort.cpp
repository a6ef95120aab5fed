#include "control/ControlPort.h"

#include <utility>

namespace control {
namespace {

constexpr SwitchMask kSwitches12 = 0b0011;
constexpr SwitchMask kSwitch3 = 0b0100;

SwitchMask MaskOfLines(const platform::ModemLines& lines) {
    SwitchMask mask = 0;
    if (lines.clearToSend) mask |= 1u << 0;
    if (lines.dataSetReady) mask |= 1u << 1;
    if (lines.ringIndicator) mask |= 1u << 2;
    if (lines.carrierDetect) mask |= 1u << 3;
    return mask;
}

bool SameDevice(const platform::SwitchDeviceInfo& a, const platform::SwitchDeviceInfo& b) {
    return a.name == b.name && a.vendor == b.vendor && a.product == b.product;
}

}  // namespace

std::vector<ControlPortEntry> ListControlPorts(platform::ControlDevices& devices) {
    using Kind = ControlPortEntry::Kind;
    std::vector<ControlPortEntry> ports;
    const auto add = [&ports](Kind kind, std::string label) -> ControlPortEntry& {
        ControlPortEntry& entry = ports.emplace_back();
        entry.kind = kind;
        entry.label = std::move(label);
        return entry;
    };
    add(Kind::kNone, "None");
    for (int joystick = 0; joystick < 2; ++joystick)
        add(Kind::kGamePort, "GamePort" + std::to_string(joystick + 1)).joystick = joystick;
    for (int com = 1; com <= kComPortCount; ++com) {
        const std::string name = "COM" + std::to_string(com);
        add(Kind::kSerial, name).serialName = name;
    }
    for (const std::string& path : devices.SerialAdapters()) {
        const size_t slash = path.find_last_of('/');
        add(Kind::kSerial, slash == std::string::npos ? path : path.substr(slash + 1)).serialName =
            path;
    }
    for (const platform::SwitchDeviceInfo& device : devices.SwitchDevices())
        add(Kind::kSwitchDevice, device.name).device = device;
    return ports;
}

bool ControlPort::OpenControlPort(int32_t port) {
    CloseControlPort();
    m_port = port;
    if (port <= kNoPort) return false;
    std::vector<ControlPortEntry> ports = ListControlPorts(m_devices);
    if (static_cast<size_t>(port) >= ports.size()) return false;
    m_entry = std::move(ports[static_cast<size_t>(port)]);
    Reopen();
    if (m_entry.kind == ControlPortEntry::Kind::kGamePort) return true;
    return m_serial || m_buttons;
}

void ControlPort::CloseControlPort() {
    m_serial.reset();
    m_buttons.reset();
    m_entry = {};
    m_retryCountdown = 0;
}

void ControlPort::Reopen() {
    m_retryCountdown = kReadsBetweenRetries;
    switch (m_entry.kind) {
        case ControlPortEntry::Kind::kNone:
            return;
        case ControlPortEntry::Kind::kGamePort:
            m_buttons = m_devices.OpenJoystick(m_entry.joystick);
            return;
        case ControlPortEntry::Kind::kSerial:
            m_serial = m_devices.OpenSerial(m_entry.serialName);
            return;
        case ControlPortEntry::Kind::kSwitchDevice:
            m_buttons = m_devices.OpenSwitchDevice(m_entry.device.path);
            if (m_buttons) return;
            // Plugged in again, a device gets a new path; it is known by its name and ids, and
            // by where it is plugged in when several alike are.
            std::vector<platform::SwitchDeviceInfo> present = m_devices.SwitchDevices();
            const platform::SwitchDeviceInfo* found = nullptr;
            for (const platform::SwitchDeviceInfo& device : present) {
                if (!SameDevice(device, m_entry.device)) continue;
                if (!found || device.physical == m_entry.device.physical) found = &device;
            }
            if (!found) return;
            m_entry.device = *found;
            m_buttons = m_devices.OpenSwitchDevice(m_entry.device.path);
            return;
    }
}

SwitchMask ControlPort::ReadSwitches() {
    if (m_serial) {
        if (const std::optional<platform::ModemLines> lines = m_serial->ReadModemLines())
            return MaskOfLines(*lines);
        m_serial.reset();
        m_retryCountdown = kReadsBetweenRetries;
        return 0;
    }
    if (m_buttons) {
        if (const std::optional<uint8_t> buttons = m_buttons->ReadButtons())
            return static_cast<SwitchMask>(*buttons & 0x0F);
        m_buttons.reset();
        m_retryCountdown = kReadsBetweenRetries;
        return 0;
    }
    // Nothing open: the device is away; look for it now and then.
    if (m_entry.kind != ControlPortEntry::Kind::kNone && --m_retryCountdown <= 0) Reopen();
    return 0;
}

SwitchMask ControlPort::ReadControlButtons() {
    if (m_port == kNoPort) return 0;
    const SwitchMask mask = ReadSwitches();
    return mask == kSwitches12 ? kSwitch3 : mask;
}

}  // namespace control
