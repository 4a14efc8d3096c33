/*
 * Grabs global shortcuts on the root window over a connection of its own and turns the key presses
 * the server then sends into hotKeyPressed signals. Each registration keeps its Qt key, its X
 * modifier mask and the keycodes that currently produce the key. grab and ungrab act on every such
 * keycode under each combination of Caps Lock and Num Lock, so a lock being on does not block a
 * shortcut. suspendGrabs and resumeGrabs nest by a counter, and a keyboard mapping change grabs
 * every registration again by keysym, dropping those that fail.
 */
#include "X11HotKeyService.h"

#include "core/Logging.h"

#include <QKeySequence>

#include "X11KeyMap.h"
#include "platform/xdg/Keysyms.h"

#include <xcb/xcb_keysyms.h>

X11HotKeyService::X11HotKeyService(QObject* parent)
    : HotKeyService(parent)
{
    // Without a display the service stays unconnected and registerHotKey returns false.
    m_connection = openDisplay();
    if (!m_connection) {
        return;
    }
    xcb_connection_t* c = m_connection.get();
    m_root = rootWindow(c);
    m_symbols = xcb_key_symbols_alloc(c);
    m_numLock = X11KeyMap::numLockMask(c);
    m_notifier = std::make_unique<QSocketNotifier>(xcb_get_file_descriptor(c), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11HotKeyService::processEvents);
}

X11HotKeyService::~X11HotKeyService()
{
    if (m_connection) {
        for (const Registration& registration : std::as_const(m_registrations)) {
            ungrab(registration);
        }
        // Sends the ungrab requests, which are only buffered, before the connection is closed by
        // the members' destruction.
        xcb_flush(m_connection.get());
    }
    if (m_symbols) {
        xcb_key_symbols_free(m_symbols);
    }
}

// With Control (4) and Num Lock on Mod2 (16), the variants are 4, 6, 20 and 22; with no Num Lock
// modifier, only the first two.
QList<quint16> X11HotKeyService::lockVariants(quint16 mask) const
{
    QList<quint16> variants{mask, quint16(mask | XCB_MOD_MASK_LOCK)};
    if (m_numLock != 0) {
        variants += {quint16(mask | m_numLock), quint16(mask | m_numLock | XCB_MOD_MASK_LOCK)};
    }
    return variants;
}

bool X11HotKeyService::grab(Registration& registration)
{
    xcb_connection_t* c = m_connection.get();
    // Keycodes are looked up afresh from the current keymap on every grab. The returned list ends
    // at XCB_NO_SYMBOL and is freed by XcbPtr; repeated keycodes are kept once.
    registration.keycodes.clear();
    XcbPtr<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(m_symbols, Keysyms::forQtKey(registration.key)));
    for (const xcb_keycode_t* code = codes.get(); code && *code != XCB_NO_SYMBOL; ++code) {
        if (!registration.keycodes.contains(*code)) {
            registration.keycodes.append(*code);
        }
    }
    if (registration.keycodes.isEmpty()) {
        return false;
    }
    // Every checked grab is sent before any is checked, so the checks wait on requests already in
    // flight rather than one round trip per grab.
    QList<xcb_void_cookie_t> cookies;
    for (const xcb_keycode_t code : std::as_const(registration.keycodes)) {
        for (const quint16 variant : lockVariants(registration.mask)) {
            cookies.append(
                xcb_grab_key_checked(c, 1, m_root, variant, code, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        }
    }
    bool refused = false;
    for (const xcb_void_cookie_t cookie : std::as_const(cookies)) {
        XcbPtr<xcb_generic_error_t> error(xcb_request_check(c, cookie));
        refused |= error != nullptr;
    }
    // A partial grab is never kept: one refused combination releases them all and the grab fails.
    if (refused) {
        // Ungrabbing also releases the variants we did get; the ones another client holds are not ours
        // to release, and an ungrab only ever affects this connection's grabs.
        ungrab(registration);
        xcb_flush(c);
        return false;
    }
    return true;
}

void X11HotKeyService::ungrab(const Registration& registration)
{
    for (const xcb_keycode_t code : registration.keycodes) {
        for (const quint16 variant : lockVariants(registration.mask)) {
            xcb_ungrab_key(m_connection.get(), code, m_root, variant);
        }
    }
}

bool X11HotKeyService::registerHotKey(HotKeyID id, int key, Qt::KeyboardModifiers modifiers)
{
    // Registering an id that is already registered replaces it; when the new grab fails, the id
    // ends up with no registration at all.
    unregisterHotKey(id);
    // A keysym of 0 means the Qt key has no X key, so nothing is tried.
    if (!m_connection || Keysyms::forQtKey(key) == 0) {
        return false;
    }
    Registration registration{id, key, modifiers, {}, X11KeyMap::modifierMaskForQt(modifiers)};
    if (!grab(registration)) {
        qCWarning(lcPlatform) << "the shortcut" << QKeySequence(key | modifiers).toString()
                              << "is held by another application";
        return false;
    }
    m_registrations.insert(id.id, registration);
    return true;
}

void X11HotKeyService::unregisterHotKey(HotKeyID id)
{
    const auto it = m_registrations.find(id.id);
    if (it == m_registrations.end()) {
        return;
    }
    ungrab(*it);
    xcb_flush(m_connection.get());
    m_registrations.erase(it);
}

void X11HotKeyService::suspendGrabs()
{
    // Only the first of nested suspensions releases the keys; later ones just count.
    if (!m_connection || m_suspensions++ > 0) {
        return;
    }
    for (const Registration& registration : std::as_const(m_registrations)) {
        ungrab(registration);
    }
    // A round trip: the server has let go of the keys before anything is posted on another connection.
    xcb_connection_t* c = m_connection.get();
    XcbPtr<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

void X11HotKeyService::resumeGrabs()
{
    // Keys are grabbed again only when the count returns to zero, and a resume without a
    // suspension is ignored. A registration whose grab now fails stays registered, unlike in
    // keyboardRemapped.
    if (!m_connection || m_suspensions == 0 || --m_suspensions > 0) {
        return;
    }
    for (Registration& registration : m_registrations) {
        grab(registration);
    }
    xcb_flush(m_connection.get());
}

void X11HotKeyService::keyboardRemapped()
{
    // Keycodes may now stand for other keys: grab the combinations again by what they mean.
    for (const Registration& registration : std::as_const(m_registrations)) {
        ungrab(registration);
    }
    m_numLock = X11KeyMap::numLockMask(m_connection.get());
    // Registrations that can no longer be grabbed are removed.
    for (auto it = m_registrations.begin(); it != m_registrations.end();) {
        if (grab(*it)) {
            ++it;
        } else {
            it = m_registrations.erase(it);
        }
    }
    xcb_flush(m_connection.get());
}

void X11HotKeyService::processEvents()
{
    xcb_connection_t* c = m_connection.get();
    QList<HotKeyID> pressed;
    bool remapped = false;
    // Presses are collected and signalled only after the loop, once any remapping and regrabbing
    // below is done.
    while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
        const int type = event->response_type & 0x7f;
        if (type == XCB_MAPPING_NOTIFY) {
            auto* mapping = reinterpret_cast<xcb_mapping_notify_event_t*>(event.get());
            // A remap is handled when the keysym table reports a keyboard change or the modifier
            // mapping changed, since Num Lock may have moved.
            remapped |= xcb_refresh_keyboard_mapping(m_symbols, mapping) == 1 ||
                        mapping->request == XCB_MAPPING_MODIFIER;
            continue;
        }
        if (type == XCB_KEY_RELEASE) {
            const auto* key = reinterpret_cast<xcb_key_release_event_t*>(event.get());
            m_lastRelease.insert(key->detail, key->time);
            continue;
        }
        if (type != XCB_KEY_PRESS) {
            continue;
        }
        const auto* key = reinterpret_cast<xcb_key_press_event_t*>(event.get());
        // Auto-repeat shows as a release and a press with the same time; only the first press counts.
        if (m_lastRelease.value(key->detail, XCB_CURRENT_TIME) == key->time &&
            key->time != XCB_CURRENT_TIME) {
            continue;
        }
        // Lock bits are dropped and only Shift, Control, Mod1 and Mod4 are kept before the exact
        // comparison with the mask, so Control with Num Lock and a held mouse button matches a
        // plain Control registration.
        const quint16 state = key->state & ~(XCB_MOD_MASK_LOCK | m_numLock) &
                              (XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_4);
        for (const Registration& registration : std::as_const(m_registrations)) {
            if (registration.mask == state && registration.keycodes.contains(key->detail)) {
                pressed.append(registration.id);
            }
        }
    }
    if (xcb_connection_has_error(c)) {
        // A broken connection leaves the socket readable for good, so the notifier is turned off
        // to stop it firing over and over.
        m_notifier->setEnabled(false);
    }
    if (remapped) {
        keyboardRemapped();
    }
    for (const HotKeyID& id : std::as_const(pressed)) {
        Q_EMIT hotKeyPressed(id);
    }
}
