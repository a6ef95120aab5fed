#include "platform/x11/HotKeyGrab.h"

#include <stdlib.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

enum { kNumLockKeysym = 0xff7f };

static xcb_window_t RootWindow(xcb_connection_t* connection) {
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return screens.rem > 0 ? screens.data->root : XCB_NONE;
}

/* The modifier bit Num Lock sets on this keyboard (Mod2 on most). */
static uint16_t NumLockMask(xcb_connection_t* connection, xcb_key_symbols_t* symbols) {
    uint16_t mask = XCB_MOD_MASK_2;
    xcb_keycode_t* numLock = xcb_key_symbols_get_keycode(symbols, kNumLockKeysym);
    xcb_get_modifier_mapping_reply_t* mapping =
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), NULL);
    if (numLock && mapping) {
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping);
        const int perModifier = mapping->keycodes_per_modifier;
        for (int modifier = 0; modifier < 8; ++modifier)
            for (int i = 0; i < perModifier; ++i)
                if (codes[modifier * perModifier + i] != 0 &&
                    codes[modifier * perModifier + i] == numLock[0])
                    mask = (uint16_t)(1u << modifier);
    }
    free(mapping);
    free(numLock);
    return mask;
}

static void LockVariants(xcb_connection_t* connection, xcb_key_symbols_t* symbols,
                         uint16_t modifiers, uint16_t variants[4]) {
    const uint16_t numLock = NumLockMask(connection, symbols);
    variants[0] = modifiers;
    variants[1] = (uint16_t)(modifiers | XCB_MOD_MASK_LOCK);
    variants[2] = (uint16_t)(modifiers | numLock);
    variants[3] = (uint16_t)(modifiers | XCB_MOD_MASK_LOCK | numLock);
}

uint8_t PlatformGrabHotKey(void* xcbConnection, uint32_t keysym, uint16_t modifiers) {
    xcb_connection_t* connection = xcbConnection;
    if (!connection || xcb_connection_has_error(connection) || keysym == 0) return 0;
    const xcb_window_t root = RootWindow(connection);
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    if (!symbols || root == XCB_NONE) {
        xcb_key_symbols_free(symbols);
        return 0;
    }
    xcb_keycode_t* keycodes = xcb_key_symbols_get_keycode(symbols, keysym);
    const uint8_t keycode = keycodes ? keycodes[0] : 0;
    free(keycodes);
    uint16_t variants[4];
    LockVariants(connection, symbols, modifiers, variants);
    xcb_key_symbols_free(symbols);
    if (keycode == 0) return 0;

    int granted = 0;
    for (; granted < 4; ++granted) {
        /* Not owner events: every grabbed press is reported on the root window, even while one
           of our own windows has the focus. */
        xcb_generic_error_t* error = xcb_request_check(
            connection, xcb_grab_key_checked(connection, 0, root, variants[granted], keycode,
                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        if (error) {
            free(error);
            break;
        }
    }
    if (granted == 4) return keycode;
    /* Another program holds the combination (in one of its lock variants): let go of ours. */
    for (int i = 0; i < granted; ++i) xcb_ungrab_key(connection, keycode, root, variants[i]);
    xcb_flush(connection);
    return 0;
}

void PlatformUngrabHotKey(void* xcbConnection, uint8_t keycode, uint16_t modifiers) {
    xcb_connection_t* connection = xcbConnection;
    if (!connection || xcb_connection_has_error(connection) || keycode == 0) return;
    const xcb_window_t root = RootWindow(connection);
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
    uint16_t variants[4];
    LockVariants(connection, symbols, modifiers, variants);
    xcb_key_symbols_free(symbols);
    for (int i = 0; i < 4; ++i) xcb_ungrab_key(connection, keycode, root, variants[i]);
    xcb_flush(connection);
}

int PlatformRootKeyEvent(const void* xcbEvent, uint8_t* keycode, uint16_t* modifiers,
                         int* released) {
    const xcb_generic_event_t* event = xcbEvent;
    const uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE) return 0;
    const xcb_key_press_event_t* key = xcbEvent;
    if (key->event != key->root) return 0;
    *keycode = key->detail;
    *modifiers = key->state & (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1);
    *released = type == XCB_KEY_RELEASE;
    return 1;
}
