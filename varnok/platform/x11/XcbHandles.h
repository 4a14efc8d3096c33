#pragma once

#include <QByteArray>

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// xcb replies and events are malloc'ed by the library; these own them.
struct XcbFree {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using XcbPtr = std::unique_ptr<T, XcbFree>;

struct XcbConnectionDeleter {
    void operator()(xcb_connection_t* c) const { xcb_disconnect(c); }
};
using XcbConnection = std::unique_ptr<xcb_connection_t, XcbConnectionDeleter>;

// A connection of its own to the display of $DISPLAY; null when there is none or it failed.
XcbConnection openDisplay();
// The root window of the connection's default screen.
xcb_window_t rootWindow(xcb_connection_t* c);

xcb_atom_t internAtom(xcb_connection_t* c, const char* name);
// Reads a whole property of at most maxBytes; the result is empty when it is missing.
QByteArray readProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                        quint32 maxBytes = 1 << 16);
