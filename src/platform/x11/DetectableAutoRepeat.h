#pragma once

// Held keys on an X server: by default the server repeats a held key as release-and-press
// pairs, which a client can only tell from a real release by looking ahead in its event queue
// (a race on a busy machine). With detectable auto-repeat on, the server sends no release until
// the key is really let go; the repeats arrive as further presses of a key that is down.
//
// Written in C: the XKB protocol header names a field "explicit".
#ifdef __cplusplus
extern "C" {
#endif

// Asks the X server to send held keys as detectable auto-repeat on this connection
// (an xcb_connection_t*, the toolkit's own). Non-zero when the server confirmed it; 0 when the
// connection is null or the server cannot (no XKB): repeats then come as release-and-press
// pairs. The setting lasts as long as the connection.
int PlatformEnableDetectableAutoRepeat(void* xcbConnection);

#ifdef __cplusplus
}
#endif
