/*
 * Helpers for a private xcb connection: opening it, finding the root window, interning atoms and
 * reading properties, each waiting for its reply.
 */
#include "XcbHandles.h"

#include <cstring>

XcbConnection openDisplay()
{
    XcbConnection connection(xcb_connect(nullptr, nullptr));
    // A failed xcb_connect still returns an object in an error state; returning empty disconnects
    // it through the deleter.
    if (!connection || xcb_connection_has_error(connection.get())) {
        return {};
    }
    return connection;
}

xcb_window_t rootWindow(xcb_connection_t* c)
{
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    // only_if_exists is 0, so the atom is created when the server lacks it.
    const auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    XcbPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(c, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

QByteArray readProperty(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property, xcb_atom_t type,
                        quint32 maxBytes)
{
    // The length is in 32-bit units rounded up: 4 bytes ask for 1, the default 65536 for 16384; a
    // longer property comes back cut, not refused.
    const auto cookie = xcb_get_property(c, 0, window, property, type, 0, (maxBytes + 3) / 4);
    XcbPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
    // A missing property has type none; a property of another type gives an empty value.
    if (!reply || reply->type == XCB_ATOM_NONE) {
        return {};
    }
    const int length = xcb_get_property_value_length(reply.get());
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
}
