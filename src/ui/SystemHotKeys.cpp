#include "ui/SystemHotKeys.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include "platform/x11/DetectableAutoRepeat.h"
#include "platform/x11/HotKeyGrab.h"
#include "ui/VirtualKeys.h"

namespace ui {
namespace {

void* XcbConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

uint16_t ServerModifiers(uint32_t modifiers) {
    uint16_t bits = 0;
    if ((modifiers & 1) != 0) bits |= kPlatformModAlt;
    if ((modifiers & 2) != 0) bits |= kPlatformModControl;
    if ((modifiers & 4) != 0) bits |= kPlatformModShift;
    return bits;
}

}  // namespace

SystemHotKeys::SystemHotKeys(Handler handler) : m_handler(std::move(handler)) {
    if (QCoreApplication* application = QCoreApplication::instance())
        application->installNativeEventFilter(this);
}

SystemHotKeys::~SystemHotKeys() {
    Unregister();
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeNativeEventFilter(this);
}

bool SystemHotKeys::Available() {
    return XcbConnection() != nullptr;
}

int SystemHotKeys::Register(const std::vector<Combination>& combinations) {
    Unregister();
    void* connection = XcbConnection();
    if (!connection) return 0;
    // A held combination then repeats as presses only, never as release-and-press pairs.
    static_cast<void>(PlatformEnableDetectableAutoRepeat(connection));
    for (size_t i = 0; i < combinations.size(); ++i) {
        const uint32_t keysym = KeysymFromVirtualKey(combinations[i].virtualKey);
        const uint16_t modifiers = ServerModifiers(combinations[i].modifiers);
        // The same combination twice: the first entry has it.
        bool taken = false;
        for (const Grab& grab : m_grabs)
            taken = taken || (grab.keysym == keysym && grab.modifiers == modifiers);
        if (keysym == 0 || taken) continue;
        const uint8_t keycode = PlatformGrabHotKey(connection, keysym, modifiers);
        if (keycode != 0) m_grabs.push_back({static_cast<int>(i), keysym, keycode, modifiers});
    }
    return static_cast<int>(m_grabs.size());
}

void SystemHotKeys::Unregister() {
    void* connection = XcbConnection();
    for (const Grab& grab : m_grabs) PlatformUngrabHotKey(connection, grab.keycode, grab.modifiers);
    m_grabs.clear();
}

bool SystemHotKeys::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (m_grabs.empty() || eventType != "xcb_generic_event_t" || !message) return false;
    uint8_t keycode = 0;
    uint16_t modifiers = 0;
    int released = 0;
    if (!PlatformRootKeyEvent(message, &keycode, &modifiers, &released)) return false;
    for (const Grab& grab : m_grabs) {
        if (grab.keycode != keycode || grab.modifiers != modifiers) continue;
        if (!released && m_handler) m_handler(grab.identifier);
        return true;
    }
    // Other keys while a grab is active (a second hot key's modifiers, or a key that is none)
    // belong to nobody: the keyboard is ours until the grabbed key comes up.
    return true;
}

}  // namespace ui
