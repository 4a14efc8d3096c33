#pragma once

#include <Qt>

#include <xcb/xcb.h>

// Qt keys and modifiers in X11 terms.
namespace X11KeyMap {

// X modifier mask bits for Qt modifiers: Control, Shift, Alt (Mod1) and Meta (Mod4).
quint16 modifierMaskForQt(Qt::KeyboardModifiers modifiers);
// The modifier bit that NumLock sets on this server (Mod2 on most), or 0.
quint16 numLockMask(xcb_connection_t* c);

} // namespace X11KeyMap
