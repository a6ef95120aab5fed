#pragma once

#include <stdint.h>

// The desktop entry (NAME.desktop) a window belongs to, for desktops that look it up from the
// window rather than from its class (_KDE_NET_WM_DESKTOP_FILE).
#ifdef __cplusplus
extern "C" {
#endif

// Names the entry of the X window `window` on this connection (an xcb_connection_t*, the
// toolkit's own): `name` without ".desktop". Non-zero when the request was sent.
int PlatformSetDesktopEntry(void* xcbConnection, uint32_t window, const char* name);

#ifdef __cplusplus
}
#endif
