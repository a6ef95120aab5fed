#include "platform/control/linux/ButtonStreams.h"

#include <errno.h>
#include <linux/input.h>
#include <linux/joystick.h>
#include <unistd.h>

namespace platform {
namespace {

// Reads whole events of type T until none is waiting; calls `use` for each. False when the
// device is gone (an error other than "nothing waiting", or the end of the stream).
template <typename T, typename Use>
bool DrainEvents(int fd, Use use) {
    T events[32];
    for (;;) {
        const ssize_t got = ::read(fd, events, sizeof events);
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        if (got == 0) return false;
        const auto count = static_cast<size_t>(got) / sizeof(T);
        for (size_t i = 0; i < count; ++i) use(events[i]);
        if (static_cast<size_t>(got) < sizeof events) return true;
    }
}

void SetBit(uint8_t& bits, unsigned bit, bool on) {
    const auto mask = static_cast<uint8_t>(1u << bit);
    bits = on ? static_cast<uint8_t>(bits | mask) : static_cast<uint8_t>(bits & ~mask);
}

// Buttons, as opposed to keys, among the key codes of input events.
bool IsButton(uint16_t code) {
    return (code >= BTN_MISC && code < KEY_OK) || (code >= BTN_TRIGGER_HAPPY && code < KEY_MAX);
}

}  // namespace

std::optional<uint8_t> JoystickButtons::ReadButtons() {
    const bool present = DrainEvents<js_event>(m_fd.Get(), [this](const js_event& event) {
        // The opening state arrives with the init flag set beside the button type.
        if ((event.type & ~JS_EVENT_INIT) == JS_EVENT_BUTTON && event.number < 4)
            SetBit(m_held, event.number, event.value != 0);
    });
    if (!present) return std::nullopt;
    return m_held;
}

std::optional<uint8_t> EventButtons::ReadButtons() {
    const bool present = DrainEvents<input_event>(m_fd.Get(), [this](const input_event& event) {
        if (event.type != EV_KEY || event.code == 0) return;
        for (unsigned i = 0; i < m_codes.size(); ++i)
            // 2 is the driver's repeat of a key held down.
            if (m_codes[i] == event.code) SetBit(m_held, i, event.value != 0);
    });
    if (!present) return std::nullopt;
    return m_held;
}

std::array<uint16_t, 4> ChooseSwitchCodes(const std::vector<uint16_t>& supported) {
    std::array<uint16_t, 4> codes{};
    size_t taken = 0;
    for (const uint16_t code : supported)
        if (IsButton(code) && taken < codes.size()) codes[taken++] = code;
    if (taken > 0) return codes;
    for (const uint16_t code : supported)
        if (code != 0 && taken < codes.size()) codes[taken++] = code;
    return codes;
}

}  // namespace platform
