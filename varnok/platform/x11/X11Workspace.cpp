/*
 * Tracks which application owns the window in front by watching the root window's
 * _NET_ACTIVE_WINDOW property on a private xcb connection, and can also activate a window or tell
 * whether an application has gone. The constructor interns the atoms, subscribes to property
 * changes on the root and hooks a socket notifier to processEvents. processEvents drains xcb's
 * queue and calls refreshActiveWindow whenever the active-window property changed.
 * refreshActiveWindow moves a structure-notify subscription from the old front window to the new
 * one and resolves the new one through applicationForWindow, which reads the window's pid,
 * WM_CLASS and GTK application id and looks them up in the desktop file index. m_front and
 * m_frontWindow are the state these methods share, and applicationActivated is emitted only when
 * the resolved application changes to one that exists.
 */
#include "X11Workspace.h"

#include <QCoreApplication>
#include <QDateTime>

#include <cerrno>
#include <cstring>

#include <signal.h>
#include <unistd.h>

X11Workspace::X11Workspace(QObject* parent)
    : Workspace(parent)
{
    m_connection = openDisplay();
    // Without a display no notifier is made, so processEvents and refreshActiveWindow, which do
    // not check the connection, are never reached; frontmostApplication then stays empty.
    if (!m_connection) {
        return;
    }
    xcb_connection_t* c = m_connection.get();
    m_root = rootWindow(c);
    m_activeWindow = internAtom(c, "_NET_ACTIVE_WINDOW");
    m_wmPid = internAtom(c, "_NET_WM_PID");
    m_gtkApplicationId = internAtom(c, "_GTK_APPLICATION_ID");
    m_utf8String = internAtom(c, "UTF8_STRING");
    m_supportingWmCheck = internAtom(c, "_NET_SUPPORTING_WM_CHECK");

    // This connection is ours alone, so its event mask on the root window disturbs nobody else's.
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, m_root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);

    // The notifier fires when the connection's socket has bytes to read; processEvents then takes
    // them with the non-blocking poll.
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11Workspace::processEvents);
    // Only changes produce events, so the window already active at start is read once here;
    // processEvents then drains whatever xcb queued during these round trips, which may never make
    // the socket readable again.
    refreshActiveWindow();
    processEvents();
}

X11Workspace::~X11Workspace() = default;

RunningApplication X11Workspace::currentApplication() const
{
    // Window id 0: isTerminated falls back to the pid check for this process, and activate does
    // nothing with it.
    return {QStringLiteral("varnok"), QStringLiteral("varnok"), QCoreApplication::applicationPid(), 0};
}

bool X11Workspace::isTerminated(const RunningApplication& app) const
{
    xcb_connection_t* c = m_connection.get();
    // A window id takes precedence over the pid: the window counts as gone when its attributes get
    // no reply, as for a destroyed window.
    if (c && app.windowId != 0) {
        XcbPtr<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            c, xcb_get_window_attributes(c, xcb_window_t(app.windowId)), nullptr));
        return attributes == nullptr;
    }
    if (app.processIdentifier > 0) {
        // Signal 0 only checks that the process exists; ESRCH means it does not, while EPERM
        // (alive but another user's) counts as running.
        return ::kill(pid_t(app.processIdentifier), 0) != 0 && errno == ESRCH;
    }
    // With neither a window nor a pid there is nothing to check, so the application is taken as
    // still running.
    return false;
}

void X11Workspace::activate(const RunningApplication& app)
{
    xcb_connection_t* c = m_connection.get();
    if (!c || app.windowId == 0) {
        return;
    }
    const auto window = xcb_window_t(app.windowId);
    // A single 4-byte window id in _NET_SUPPORTING_WM_CHECK on the root is taken as the sign that
    // a window manager is running.
    if (readProperty(c, m_root, m_supportingWmCheck, XCB_ATOM_WINDOW, 4).size() == 4) {
        // Ask the window manager, as a pager would (source indication 2), so that focus stealing
        // prevention lets it through.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = window;
        message.type = m_activeWindow;
        message.data.data32[0] = 2;
        message.data.data32[1] = XCB_CURRENT_TIME;
        // Sent to the root with the substructure masks, which is where a window manager listens
        // for client messages; no reply is awaited, so a refused activation goes unnoticed.
        xcb_send_event(c, 0, m_root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                       reinterpret_cast<const char*>(&message));
    } else {
        // No window manager to ask: raise the window and focus it ourselves.
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    }
    xcb_flush(c);
}

void X11Workspace::processEvents()
{
    xcb_connection_t* c = m_connection.get();
    // The round trips of a refresh can pull new events into xcb's queue without the socket becoming readable
    // again, so keep going until a pass finds nothing new.
    for (;;) {
        bool activeChanged = false;
        bool frontGone = false;
        while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
            // Masking with 0x7f drops the bit marking events delivered by SendEvent, so those are
            // handled like any other.
            const auto type = event->response_type & 0x7f;
            if (type == XCB_PROPERTY_NOTIFY) {
                const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(event.get());
                // Only the root's _NET_ACTIVE_WINDOW matters; other property changes on the root
                // also arrive and are skipped.
                activeChanged |= p->window == m_root && p->atom == m_activeWindow;
            } else if (type == XCB_DESTROY_NOTIFY) {
                // Destroy and unmap events arrive only for windows refreshActiveWindow selected
                // structure notifications on, and only the current front window counts.
                frontGone |=
                    reinterpret_cast<xcb_destroy_notify_event_t*>(event.get())->window == m_frontWindow;
            } else if (type == XCB_UNMAP_NOTIFY) {
                frontGone |=
                    reinterpret_cast<xcb_unmap_notify_event_t*>(event.get())->window == m_frontWindow;
            }
        }
        // Some window managers leave the property naming a window that is gone: no window is in front then.
        if (frontGone && !activeChanged) {
            m_frontWindow = XCB_WINDOW_NONE;
            m_front.reset();
        }
        // A broken connection does not recover; disabling the notifier stops a socket that stays
        // readable from firing without end, and m_front keeps its last value.
        if (xcb_connection_has_error(c)) {
            m_notifier->setEnabled(false);
            return;
        }
        if (!activeChanged) {
            return;
        }
        refreshActiveWindow();
    }
}

void X11Workspace::refreshActiveWindow()
{
    xcb_connection_t* c = m_connection.get();
    // Anything but exactly one window id (missing property, another type) leaves `window` as none.
    const QByteArray value = readProperty(c, m_root, m_activeWindow, XCB_ATOM_WINDOW, 4);
    xcb_window_t window = XCB_WINDOW_NONE;
    if (value.size() == 4) {
        std::memcpy(&window, value.constData(), 4);
    }
    // The old front window's events are no longer wanted, so its selection on this connection is
    // cleared.
    if (window != m_frontWindow && m_frontWindow != XCB_WINDOW_NONE) {
        const uint32_t none = 0;
        xcb_change_window_attributes(c, m_frontWindow, XCB_CW_EVENT_MASK, &none);
    }
    // Cleared first, so a window that is gone or not viewable leaves no front window and m_front
    // becomes empty.
    m_frontWindow = XCB_WINDOW_NONE;
    std::optional<RunningApplication> front;
    if (window != XCB_WINDOW_NONE) {
        // Told when the window goes; asked first whether it is still there and shown at all (a property
        // naming a destroyed window names no source).
        const uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        // Selecting before querying the attributes means a window that goes right after the query
        // still produces an event.
        xcb_change_window_attributes(c, window, XCB_CW_EVENT_MASK, &mask);
        XcbPtr<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr));
        if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
            m_frontWindow = window;
            front = applicationForWindow(window);
        }
    }
    // Repeated activation of the same application emits nothing; a change to no front window
    // updates m_front but emits nothing either.
    if (front == m_front) {
        return;
    }
    m_front = front;
    if (front) {
        Q_EMIT applicationActivated(*front);
    }
}

std::optional<RunningApplication> X11Workspace::applicationForWindow(xcb_window_t window)
{
    xcb_connection_t* c = m_connection.get();
    if (!c) {
        return std::nullopt;
    }
    RunningApplication app;
    app.windowId = window;
    const QByteArray pid = readProperty(c, window, m_wmPid, XCB_ATOM_CARDINAL, 4);
    if (pid.size() == 4) {
        quint32 value = 0;
        std::memcpy(&value, pid.constData(), 4);
        app.processIdentifier = value;
    }
    // Windows of this process get currentApplication's identity, keeping their own window id.
    if (app.processIdentifier == QCoreApplication::applicationPid()) {
        RunningApplication self = currentApplication();
        self.windowId = window;
        return self;
    }

    // WM_CLASS holds two NUL-terminated strings: instance, then class.
    const QList<QByteArray> wmClass = readProperty(c, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING).split('\0');
    const QString instance = wmClass.size() > 0 ? QString::fromLocal8Bit(wmClass.at(0)) : QString();
    const QString windowClass = wmClass.size() > 1 ? QString::fromLocal8Bit(wmClass.at(1)) : QString();
    const QString gtkId = QString::fromUtf8(readProperty(c, window, m_gtkApplicationId, m_utf8String));

    const auto entry = m_desktopFiles.forWindow(gtkId, instance, windowClass);
    if (entry) {
        app.bundleIdentifier = entry->id;
        app.localizedName = entry->name.isEmpty() ? entry->id : entry->name;
    } else {
        // Without a desktop entry the class is the name, or the instance when the class is empty;
        // in the example above, "Firefox".
        app.bundleIdentifier = windowClass.isEmpty() ? instance : windowClass;
        app.localizedName = app.bundleIdentifier;
    }
    // A window with neither a name nor a pid cannot be told apart from others, so it yields
    // nothing.
    if (app.bundleIdentifier.isEmpty() && app.processIdentifier == 0) {
        return std::nullopt;
    }
    return app;
}
