#pragma once

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <functional>
#include <vector>

namespace ui {

// System-wide hot keys: key combinations reported to the program whatever window has the
// keyboard focus, through passive grabs on the X server the program's windows are on. Each
// report is one press of the combination or one repeat of it while it is held; releases are
// not reported. A combination another program holds, or whose key the keyboard lacks, stays
// silently inactive; so do all of them where no X server is reachable (a Wayland session
// without XWayland). Main thread only.
class SystemHotKeys final : public QAbstractNativeEventFilter {
  public:
    struct Combination {
        uint32_t virtualKey = 0;
        uint32_t modifiers = 0;  // 1 Alt, 2 Ctrl, 4 Shift
    };
    // Called with the combination's position in the registered list, from the event loop.
    using Handler = std::function<void(int identifier)>;

    explicit SystemHotKeys(Handler handler);
    ~SystemHotKeys() override;
    SystemHotKeys(const SystemHotKeys&) = delete;
    SystemHotKeys& operator=(const SystemHotKeys&) = delete;

    // Whether hot keys can work in this session at all.
    static bool Available();

    // Registers each combination with its position as identifier (after unregistering what
    // was registered); the number that could be registered.
    int Register(const std::vector<Combination>& combinations);
    void Unregister();

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private:
    struct Grab {
        int identifier;
        uint32_t keysym;
        uint8_t keycode;
        uint16_t modifiers;  // the X server's bits
    };

    Handler m_handler;
    std::vector<Grab> m_grabs;
};

}  // namespace ui
