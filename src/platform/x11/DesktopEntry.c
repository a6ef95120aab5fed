#include "platform/x11/DesktopEntry.h"

#include <stdlib.h>
#include <string.h>
#include <xcb/xcb.h>

static xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, (uint16_t)strlen(name), name), NULL);
    const xcb_atom_t atom = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return atom;
}

int PlatformSetDesktopEntry(void* xcbConnection, uint32_t window, const char* name) {
    xcb_connection_t* connection = xcbConnection;
    if (!connection || !name || window == 0 || xcb_connection_has_error(connection)) return 0;
    const xcb_atom_t property = Atom(connection, "_KDE_NET_WM_DESKTOP_FILE");
    const xcb_atom_t utf8 = Atom(connection, "UTF8_STRING");
    if (property == XCB_ATOM_NONE || utf8 == XCB_ATOM_NONE) return 0;
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, utf8, 8,
                        (uint32_t)strlen(name), name);
    xcb_flush(connection);
    return 1;
}
