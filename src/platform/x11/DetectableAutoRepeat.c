#include "platform/x11/DetectableAutoRepeat.h"

#include <stdlib.h>
#include <xcb/xcb.h>
#include <xcb/xkb.h>

int PlatformEnableDetectableAutoRepeat(void* xcbConnection) {
    xcb_connection_t* connection = xcbConnection;
    if (!connection || xcb_connection_has_error(connection)) return 0;
    /* XKB requests are refused on a connection that has not agreed a version first; asking
       again on the toolkit's connection is harmless. */
    xcb_xkb_use_extension_reply_t* use = xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
        NULL);
    const int supported = use && use->supported;
    free(use);
    if (!supported) return 0;
    const uint32_t detectable = XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT;
    xcb_xkb_per_client_flags_reply_t* flags =
        xcb_xkb_per_client_flags_reply(connection,
                                       xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD,
                                                                detectable, detectable, 0, 0, 0),
                                       NULL);
    const int enabled = flags && (flags->value & detectable) != 0;
    free(flags);
    return enabled;
}
