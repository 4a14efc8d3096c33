/*
 * Maps Qt modifiers to X modifier bits and finds which of the eight X modifier rows holds the key
 * that numLockMask looks up, so callers can build masks with and without that bit.
 */
#include "X11KeyMap.h"

#include "XcbHandles.h"

#include <xcb/xcb_keysyms.h>

#include <memory>

namespace X11KeyMap {

quint16 modifierMaskForQt(Qt::KeyboardModifiers modifiers)
{
    quint16 mask = 0;
    if (modifiers & Qt::ShiftModifier) {
        mask |= XCB_MOD_MASK_SHIFT;
    }
    if (modifiers & Qt::ControlModifier) {
        mask |= XCB_MOD_MASK_CONTROL;
    }
    if (modifiers & Qt::AltModifier) {
        mask |= XCB_MOD_MASK_1;
    }
    if (modifiers & Qt::MetaModifier) {
        mask |= XCB_MOD_MASK_4;
    }
    return mask;
}

quint16 numLockMask(xcb_connection_t* c)
{
    std::unique_ptr<xcb_key_symbols_t, decltype(&xcb_key_symbols_free)> symbols(xcb_key_symbols_alloc(c),
                                                                                &xcb_key_symbols_free);
    XcbPtr<xcb_keycode_t> numLockCodes(xcb_key_symbols_get_keycode(symbols.get(), 0xff7f));
    XcbPtr<xcb_get_modifier_mapping_reply_t> mapping(
        xcb_get_modifier_mapping_reply(c, xcb_get_modifier_mapping(c), nullptr));
    // With no keycodes for the keysym or no modifier map, the result is 0.
    if (!numLockCodes || !mapping) {
        return 0;
    }
    const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
    const int perModifier = mapping->keycodes_per_modifier;
    // The map holds 8 rows of keycodes_per_modifier codes, and the row index is the modifier bit:
    // with 2 codes per row, a match at codes[9] is row 4 and gives 1 << 4 = 16.
    for (int modifier = 0; modifier < 8; ++modifier) {
        for (int i = 0; i < perModifier; ++i) {
            const xcb_keycode_t code = codes[modifier * perModifier + i];
            // Zero entries are unused slots in a row; the keycode list ends at XCB_NO_SYMBOL.
            for (const xcb_keycode_t* n = numLockCodes.get(); code != 0 && *n != XCB_NO_SYMBOL; ++n) {
                if (*n == code) {
                    return quint16(1u << modifier);
                }
            }
        }
    }
    return 0;
}

} // namespace X11KeyMap
