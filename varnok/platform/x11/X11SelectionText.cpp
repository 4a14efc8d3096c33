/*
 * Reads the PRIMARY selection as UTF-8 text over a short-lived connection of its own. It creates a
 * 1x1 input-only window as the requestor and asks the owner to convert the selection into a
 * property on that window. It then polls for the SelectionNotify until the deadline. Any failure,
 * timeout or non-text answer gives nullopt.
 */
#include "X11SelectionText.h"

#include "XcbHandles.h"

#include <poll.h>

std::optional<QString> X11SelectionText::read(std::chrono::milliseconds timeout, int maxBytes)
{
    using Clock = std::chrono::steady_clock;
    // The deadline is set before connecting, so the time spent connecting counts against the
    // timeout.
    const Clock::time_point deadline = Clock::now() + timeout;
    const XcbConnection connection = openDisplay();
    xcb_connection_t* c = connection.get();
    if (!c) {
        return std::nullopt;
    }
    const xcb_window_t window = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, rootWindow(c), 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t utf8 = internAtom(c, "UTF8_STRING");
    const xcb_atom_t property = internAtom(c, "VARNOK_SELECTION");
    xcb_convert_selection(c, window, XCB_ATOM_PRIMARY, utf8, property, XCB_CURRENT_TIME);
    xcb_flush(c);

    // The owner answers with SelectionNotify (property none: no text); only events for this window count.
    for (;;) {
        while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
            // The mask clears the bit that marks events sent by another client; all other event
            // types are discarded.
            if ((event->response_type & 0x7f) != XCB_SELECTION_NOTIFY) {
                continue;
            }
            const auto* notify = reinterpret_cast<xcb_selection_notify_event_t*>(event.get());
            // A notify naming another requestor ends the read with no text, just as a refusal
            // does.
            if (notify->requestor != window || notify->property == XCB_ATOM_NONE) {
                return std::nullopt;
            }
            // Text sent in pieces (INCR, for large selections) is not taken.
            const auto cookie = xcb_get_property(c, 1, window, property, utf8, 0, quint32(maxBytes + 3) / 4);
            const XcbPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
            if (!reply || reply->type != utf8 || reply->bytes_after > 0) {
                return std::nullopt;
            }
            return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                     xcb_get_property_value_length(reply.get()));
        }
        if (xcb_connection_has_error(c)) {
            return std::nullopt;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        // Less than a whole millisecond left counts as none.
        if (left.count() <= 0) {
            return std::nullopt;
        }
        // Sleeps until the connection has data or the time is up; the loop then reads events
        // again.
        pollfd descriptor{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&descriptor, 1, int(left.count()));
    }
}
