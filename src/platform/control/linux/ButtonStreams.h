#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/UniqueFd.h"
#include "platform/control/ControlDevices.h"

// The two Linux devices with buttons, each read as the stream of events its driver sends on a
// non-blocking descriptor: a sample drains what arrived since the last one and reports the
// buttons held. So a sample costs one read() when nothing changed, and the stream can come
// from a pipe in tests.
namespace platform {

// A joystick device (/dev/input/jsN): button events, numbered from 0; buttons 0 … 3 are the
// switches. The driver sends the buttons' state when the device is opened.
class JoystickButtons final : public SwitchButtons {
  public:
    explicit JoystickButtons(UniqueFd fd) : m_fd(std::move(fd)) {}
    std::optional<uint8_t> ReadButtons() override;

  private:
    UniqueFd m_fd;
    uint8_t m_held = 0;
};

// An input event device (/dev/input/eventN): key events for the four key codes chosen as its
// switches; `initial` is the state they had when it was opened.
class EventButtons final : public SwitchButtons {
  public:
    EventButtons(UniqueFd fd, std::array<uint16_t, 4> switchCodes, uint8_t initial)
        : m_fd(std::move(fd)), m_codes(switchCodes), m_held(initial) {}
    std::optional<uint8_t> ReadButtons() override;

  private:
    UniqueFd m_fd;
    std::array<uint16_t, 4> m_codes;
    uint8_t m_held;
};

// The key codes that act as an input event device's four switches, from the codes it can
// send (ascending): its first four buttons, or where it has none (pedals that type keys), its
// first four keys. Unused places hold 0, which no event carries.
std::array<uint16_t, 4> ChooseSwitchCodes(const std::vector<uint16_t>& supported);

}  // namespace platform
