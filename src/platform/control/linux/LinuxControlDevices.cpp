// The switch boxes of a Linux machine: serial ports with their modem lines (TIOCMGET), joysticks
// (/dev/input/jsN) and input event devices (/dev/input/eventN).
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/UniqueFd.h"
#include "platform/control/ControlDevices.h"
#include "platform/control/linux/ButtonStreams.h"

namespace platform {
namespace {

// The kernel reports capability and key-state bits as arrays of unsigned long, so a bit is found
// by its word and its place within the word.
constexpr size_t kBitsPerLong = sizeof(unsigned long) * 8;

// Enough longs for Bits bits, rounded up: 65 bits need two 64-bit longs.
template <size_t Bits>
using BitArray = std::array<unsigned long, (Bits + kBitsPerLong - 1) / kBitsPerLong>;

template <size_t Bits>
bool TestBit(const BitArray<Bits>& bits, size_t bit) {
    // Bits past the array read as clear; bit 70 with 64-bit longs is bit 6 of word 1.
    return bit < Bits && (bits[bit / kBitsPerLong] >> (bit % kBitsPerLong)) & 1UL;
}

UniqueFd OpenReadOnly(const std::string& path) {
    // Non-blocking so event reads return at once when nothing waits; opening a serial port takes
    // no controlling terminal, and the descriptor is not passed to executed programs.
    return UniqueFd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
}

class ModemStatusLines final : public SerialLines {
  public:
    explicit ModemStatusLines(UniqueFd fd) : m_fd(std::move(fd)) {}
    // Drops the terminal's exclusive mode set by OpenSerial before the descriptor member goes.
    ~ModemStatusLines() override { static_cast<void>(::ioctl(m_fd.Get(), TIOCNXCL)); }

    std::optional<ModemLines> ReadModemLines() override {
        int status = 0;
        // A failing status request, as when the adapter is gone, yields nothing.
        if (::ioctl(m_fd.Get(), TIOCMGET, &status) != 0) return std::nullopt;
        ModemLines lines;
        lines.clearToSend = (status & TIOCM_CTS) != 0;
        lines.dataSetReady = (status & TIOCM_DSR) != 0;
        lines.ringIndicator = (status & TIOCM_RI) != 0;
        lines.carrierDetect = (status & TIOCM_CD) != 0;
        return lines;
    }

  private:
    UniqueFd m_fd;
};

// What an input event device can send, by its capability bits.
struct EventCapabilities {
    BitArray<EV_MAX + 1> types{};
    BitArray<KEY_MAX + 1> keys{};
};

bool ReadCapabilities(int fd, EventCapabilities& capabilities) {
    // First the event types, then the key codes; both must be readable for the device to be used.
    return ::ioctl(fd, EVIOCGBIT(0, sizeof capabilities.types), capabilities.types.data()) >= 0 &&
           ::ioctl(fd, EVIOCGBIT(EV_KEY, sizeof capabilities.keys), capabilities.keys.data()) >= 0;
}

// Pedals and hand-units have a few buttons or keys and nothing to point with; keyboards and
// mice are left out of the list.
bool LooksLikeSwitchBox(const EventCapabilities& capabilities) {
    if (!TestBit<EV_MAX + 1>(capabilities.types, EV_KEY)) return false;
    // Relative axes mean a pointer such as a mouse.
    if (TestBit<EV_MAX + 1>(capabilities.types, EV_REL)) return false;
    const auto key = [&](size_t code) { return TestBit<KEY_MAX + 1>(capabilities.keys, code); };
    // Having A, Z, space and enter all counts as a full keyboard.
    const bool keyboard = key(KEY_A) && key(KEY_Z) && key(KEY_SPACE) && key(KEY_ENTER);
    return !keyboard;
}

std::vector<uint16_t> SupportedKeys(const EventCapabilities& capabilities) {
    std::vector<uint16_t> codes;
    // From 1, leaving out code 0; ascending, as ChooseSwitchCodes needs.
    for (size_t code = 1; code <= KEY_MAX; ++code)
        if (TestBit<KEY_MAX + 1>(capabilities.keys, code))
            codes.push_back(static_cast<uint16_t>(code));
    return codes;
}

std::string TextIoctl(int fd, unsigned long request(size_t)) {
    char text[256] = {};
    // One byte short of the zeroed buffer, so the text stays terminated; a failed request gives an
    // empty string.
    if (::ioctl(fd, request(sizeof text - 1), text) < 0) return {};
    return text;
}
unsigned long NameRequest(size_t length) {
    return EVIOCGNAME(length);
}
unsigned long PhysicalRequest(size_t length) {
    return EVIOCGPHYS(length);
}

// Device files in /dev or /dev/input whose names start with `prefix`, in name order (ttyUSB10
// after ttyUSB9).
std::vector<std::string> DeviceFiles(const std::string& folder, const std::string& prefix) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            // Longer than the prefix, so the bare prefix itself is left out.
            if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0)
                names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        // Shorter names first, then alphabetical, so ttyUSB9 precedes ttyUSB10.
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    std::vector<std::string> paths;
    for (const std::string& name : names) paths.push_back(folder + "/" + name);
    return paths;
}

class LinuxControlDevices final : public ControlDevices {
  public:
    std::vector<std::string> SerialAdapters() override {
        std::vector<std::string> adapters = DeviceFiles("/dev", "ttyUSB");
        // ttyUSB adapters first, then ttyACM ones, each set in its own order.
        for (std::string& path : DeviceFiles("/dev", "ttyACM")) adapters.push_back(std::move(path));
        return adapters;
    }

    std::vector<SwitchDeviceInfo> SwitchDevices() override {
        std::vector<SwitchDeviceInfo> devices;
        for (const std::string& path : DeviceFiles("/dev/input", "event")) {
            const UniqueFd fd = OpenReadOnly(path);
            EventCapabilities capabilities;
            // Unopenable or unreadable devices, keyboards and pointers are skipped.
            if (!fd || !ReadCapabilities(fd.Get(), capabilities) ||
                !LooksLikeSwitchBox(capabilities))
                continue;
            SwitchDeviceInfo info;
            info.path = path;
            info.name = TextIoctl(fd.Get(), NameRequest);
            info.physical = TextIoctl(fd.Get(), PhysicalRequest);
            input_id id{};
            // Vendor and product stay 0 when the id cannot be read.
            if (::ioctl(fd.Get(), EVIOCGID, &id) >= 0) {
                info.vendor = id.vendor;
                info.product = id.product;
            }
            // A device without a name is listed under its path.
            if (info.name.empty()) info.name = path;
            devices.push_back(std::move(info));
        }
        return devices;
    }

    std::unique_ptr<SerialLines> OpenSerial(const std::string& name) override {
        // Any name other than COM1 … COM4 is taken as the path itself; COM1 maps to /dev/ttyS0 and
        // COM4 to /dev/ttyS3.
        std::string path = name;
        // "COM1" … "COM4" are the machine's first four serial ports.
        if (name.size() == 4 && name.compare(0, 3, "COM") == 0 && name[3] >= '1' && name[3] <= '4')
            path = "/dev/ttyS" + std::string(1, static_cast<char>(name[3] - 1));
        UniqueFd fd = OpenReadOnly(path);
        if (!fd) return nullptr;
        // Held without sharing: the terminal's exclusive mode refuses other programs (except
        // the superuser's), the lock refuses other holders that lock, this program included.
        termios settings{};
        // The lock, exclusive mode and settings read must all succeed; a port already locked by
        // another opener fails here at once.
        if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd.Get(), TIOCEXCL) != 0 ||
            ::tcgetattr(fd.Get(), &settings) != 0)
            return nullptr;
        // The line settings stay as they are; writing them back checks that the port takes them.
        if (::tcsetattr(fd.Get(), TCSANOW, &settings) != 0) return nullptr;
        // The port stays locked and exclusive while the returned object holds the descriptor.
        return std::make_unique<ModemStatusLines>(std::move(fd));
    }

    std::unique_ptr<SwitchButtons> OpenJoystick(int index) override {
        // Only joysticks 0 and 1 are offered.
        if (index < 0 || index > 1) return nullptr;
        UniqueFd fd = OpenReadOnly("/dev/input/js" + std::to_string(index));
        if (!fd) return nullptr;
        return std::make_unique<JoystickButtons>(std::move(fd));
    }

    std::unique_ptr<SwitchButtons> OpenSwitchDevice(const std::string& path) override {
        UniqueFd fd = OpenReadOnly(path);
        EventCapabilities capabilities;
        // Unlike SwitchDevices, no switch-box check is made here; any event device whose
        // capabilities can be read is opened.
        if (!fd || !ReadCapabilities(fd.Get(), capabilities)) return nullptr;
        const std::array<uint16_t, 4> codes = ChooseSwitchCodes(SupportedKeys(capabilities));
        // The keys held as it is opened; later changes come as events.
        BitArray<KEY_MAX + 1> held{};
        uint8_t initial = 0;
        // Bit i is set when switch code i is held: codes {BTN_0, BTN_1, 0, 0} with BTN_1 down give
        // 0b10; unused places and a failed request leave bits clear.
        if (::ioctl(fd.Get(), EVIOCGKEY(sizeof held), held.data()) >= 0)
            for (unsigned i = 0; i < codes.size(); ++i)
                if (codes[i] != 0 && TestBit<KEY_MAX + 1>(held, codes[i]))
                    initial = static_cast<uint8_t>(initial | (1u << i));
        return std::make_unique<EventButtons>(std::move(fd), codes, initial);
    }
};

}  // namespace

ControlDevices& SystemControlDevices() {
    // Created on first call and shared by every caller for the rest of the program.
    static LinuxControlDevices devices;
    return devices;
}

}  // namespace platform
