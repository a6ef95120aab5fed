#pragma once

#include <cstdint>
#include <set>

namespace ui {

// Which keys are down, so that a held key's repeats are told from new presses however the
// window system reports them: as presses of a key that is still down (an X server with
// detectable auto-repeat, Wayland), or as release-and-press pairs the toolkit marked as
// repeats. Keys are identified by the caller (the native scan code where there is one).
class HeldKeys {
  public:
    enum class Kind : uint8_t {
        kPress,          // the key went down
        kRepeat,         // a press of a key that is already down
        kRelease,        // the key was let go
        kRepeatRelease,  // the release half of a repeat pair: the key stays down
    };

    // `markedRepeat` is the toolkit's own auto-repeat mark of the event.
    Kind Press(uint32_t key, bool markedRepeat);
    Kind Release(uint32_t key, bool markedRepeat);
    // Forgets every key, when their releases may go to another program (focus left us).
    void Clear() { m_down.clear(); }

  private:
    std::set<uint32_t> m_down;
};

}  // namespace ui
