/*
 * Opens a connection of its own just for this check and reports trust only when the X server
 * answers that XTEST is present, so no display means untrusted.
 */
#include "X11AccessibilityTrust.h"

#include "XcbHandles.h"

#include <cstring>

bool X11AccessibilityTrust::isTrusted() const
{
    const XcbConnection connection = openDisplay();
    if (!connection) {
        return false;
    }
    const char name[] = "XTEST";
    xcb_connection_t* c = connection.get();
    XcbPtr<xcb_query_extension_reply_t> reply(
        xcb_query_extension_reply(c, xcb_query_extension(c, std::strlen(name), name), nullptr));
    return reply && reply->present;
}
