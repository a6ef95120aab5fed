#pragma once

#include <stdint.h>

// System-wide hot keys on an X server: passive grabs of a key with its modifiers on the root
// window, so that the server sends us that combination whatever window has the focus. Each
// grab is made four times over, with and without Caps Lock and Num Lock, which would
// otherwise make the combination a different one. The connection is the toolkit's own (an
// xcb_connection_t*); grabbed presses arrive in its event stream on the root window.
//
// Written in C like the other X server helpers.
#ifdef __cplusplus
extern "C" {
#endif

// Modifier bits of a grab, as the X server numbers them.
enum {
    kPlatformModShift = 1,
    kPlatformModControl = 4,
    kPlatformModAlt = 8,
};

// Grabs the key that types `keysym` with exactly `modifiers`. Returns its key code, or 0 when
// the keyboard has no such key or another program holds the combination (nothing is then
// grabbed).
uint8_t PlatformGrabHotKey(void* xcbConnection, uint32_t keysym, uint16_t modifiers);
void PlatformUngrabHotKey(void* xcbConnection, uint8_t keycode, uint16_t modifiers);

// A grabbed key press in the connection's event stream: non-zero for a key press (or release,
// through `released`) on a root window, with its key code and the modifiers that count (Shift,
// Control, Alt; not the lock keys).
int PlatformRootKeyEvent(const void* xcbEvent, uint8_t* keycode, uint16_t* modifiers,
                         int* released);

#ifdef __cplusplus
}
#endif
