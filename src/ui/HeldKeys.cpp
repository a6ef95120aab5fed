#include "ui/HeldKeys.h"

namespace ui {

HeldKeys::Kind HeldKeys::Press(uint32_t key, bool markedRepeat) {
    const bool wasDown = !m_down.insert(key).second;
    return wasDown || markedRepeat ? Kind::kRepeat : Kind::kPress;
}

HeldKeys::Kind HeldKeys::Release(uint32_t key, bool markedRepeat) {
    if (markedRepeat) return Kind::kRepeatRelease;
    m_down.erase(key);
    return Kind::kRelease;
}

}  // namespace ui
