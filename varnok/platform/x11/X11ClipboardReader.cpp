/*
 * Watches the CLIPBOARD selection on a private X connection and reads each announced owner change.
 * The constructor interns the atoms and, when XFixes answers a version query, subscribes a
 * long-lived watch window to owner changes. start hooks the socket to processEvents, which drains
 * events through note into a queue and hands each change to handle in turn. handle numbers the
 * change and either reports an outcome at once or reads through readInto: it fetches TARGETS, then
 * lets ClipboardFormats::readOffer choose targets, each fetched by convert. convertOnce asks for a
 * conversion into a property on m_window, waits under a per-step and a total deadline, and follows
 * INCR pieces; after a failed transfer the window is replaced.
 */
#include "X11ClipboardReader.h"

#include "platform/PasteboardTypes.h"
#include "platform/xdg/ClipboardFormats.h"

#include <xcb/xfixes.h>

#include <QSocketNotifier>

#include <algorithm>
#include <cstring>
#include <poll.h>

using Clock = std::chrono::steady_clock;

// When no display opens, the reader stays unconnected with every member at its default, and start
// returns at its first check.
X11ClipboardReader::X11ClipboardReader(ResultHandler handler, Limits limits, OwnClient own)
    : m_handler(std::move(handler))
    , m_limits(limits)
    , m_own(own)
{
    m_connection = openDisplay();
    if (!m_connection) {
        return;
    }
    xcb_connection_t* c = m_connection.get();
    m_clipboard = internAtom(c, "CLIPBOARD");
    // The version request (asking for 5.0) comes before any other XFixes request; the event base
    // is kept only when it gets a reply, and without it announcesChanges is false and start does
    // nothing.
    const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (xfixes && xfixes->present) {
        XcbPtr<xcb_xfixes_query_version_reply_t> version(
            xcb_xfixes_query_version_reply(c, xcb_xfixes_query_version(c, 5, 0), nullptr));
        if (version) {
            m_xfixesEventBase = xfixes->first_event;
        }
    }
    // m_window is still XCB_WINDOW_NONE here, so this only creates the first conversion window.
    renewWindow();
    // The watch window is separate from the conversion window and is never renewed, so replacing
    // m_window after a failed transfer never drops the subscription. It is told about a new owner,
    // the owner's window being destroyed and the owner's client closing.
    if (m_xfixesEventBase >= 0) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        m_watchWindow = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, m_watchWindow, screen->root, -1, -1, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, 0, nullptr);
        xcb_xfixes_select_selection_input(c, m_watchWindow, m_clipboard,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                              XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    }
    m_targets = internAtom(c, "TARGETS");
    m_incr = internAtom(c, "INCR");
    // Every conversion answer lands in this property on m_window.
    m_property = internAtom(c, "VARNOK_CLIPBOARD");
    // Sends the window creation and the selection subscription, which are only buffered until now.
    xcb_flush(c);
}

X11ClipboardReader::~X11ClipboardReader() = default;

void X11ClipboardReader::renewWindow()
{
    // A transfer we gave up on may still be running: an INCR sender goes on writing pieces, a slow owner
    // answers late. Both write to the requestor window, so a fresh window keeps them away from the next
    // conversion.
    xcb_connection_t* c = m_connection.get();
    if (m_window != XCB_WINDOW_NONE) {
        xcb_destroy_window(c, m_window);
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    m_window = xcb_generate_id(c);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, m_window, screen->root, -1, -1, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(c);
}

// Failed lookups are cached too, as an empty name, so an atom the server cannot name is asked
// about once and then skipped by readInto.
QString X11ClipboardReader::atomName(xcb_atom_t atom)
{
    if (const auto it = m_atomNames.constFind(atom); it != m_atomNames.cend()) {
        return *it;
    }
    xcb_connection_t* c = m_connection.get();
    XcbPtr<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    QString name;
    if (reply) {
        name = QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                                   xcb_get_atom_name_name_length(reply.get()));
    }
    m_atomNames.insert(atom, name);
    return name;
}

void X11ClipboardReader::note(const xcb_generic_event_t* event)
{
    // The 0x7f mask drops the bit that marks events sent with SendEvent; XFixes events are
    // numbered from the extension's first_event.
    if (m_xfixesEventBase < 0 ||
        (event->response_type & 0x7f) != m_xfixesEventBase + XCB_XFIXES_SELECTION_NOTIFY) {
        return;
    }
    const auto* notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t*>(event);
    // Only CLIPBOARD changes reported to the watch window are queued; conversion events pass
    // through here unqueued and are matched in waitFor.
    if (notify->selection == m_clipboard && notify->window == m_watchWindow) {
        m_changes.push_back(Change{notify->subtype, notify->owner});
    }
}

void X11ClipboardReader::start()
{
    if (!m_connection || m_xfixesEventBase < 0) {
        return;
    }
    auto* notifier =
        new QSocketNotifier(xcb_get_file_descriptor(m_connection.get()), QSocketNotifier::Read, this);
    // The notifier's parent is the reader, so it lives on the reader's thread and goes with it.
    connect(notifier, &QSocketNotifier::activated, this, &X11ClipboardReader::processEvents);
    // Events already in xcb's buffer do not make the socket readable again, so they are picked up
    // now.
    processEvents();
}

void X11ClipboardReader::processEvents()
{
    // Guards against re-entry so changes are handled strictly one at a time; any change arriving
    // meanwhile is queued by note and taken by the loop already running.
    if (m_processing) {
        return;
    }
    m_processing = true;
    xcb_connection_t* c = m_connection.get();
    for (;;) {
        // Also the events that replies brought in while the last change was handled: the socket does not
        // announce those again.
        while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
            note(event.get());
        }
        // On stop or a broken connection the remaining changes stay queued and are not reported.
        if (m_changes.empty() || m_stopping.load() || xcb_connection_has_error(c)) {
            break;
        }
        const Change change = m_changes.front();
        m_changes.pop_front();
        handle(change);
    }
    m_processing = false;
}

bool X11ClipboardReader::superseded() const
{
    // Only a later new owner counts; a queued window-destroy or client-close does not, so content
    // whose owner is quitting is still read. A stop request counts as superseded as well.
    return m_stopping.load() || std::any_of(m_changes.cbegin(), m_changes.cend(), [](const Change& later) {
               return later.subtype == XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER;
           });
}

void X11ClipboardReader::handle(const Change& change)
{
    // The number is taken before any outcome is chosen, so the handler sees consecutive numbers,
    // one for every change, read or not.
    const qint64 number = ++m_changeNumber;
    if (change.subtype != XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER) {
        // The owner quit or closed the window that held the content: nothing is left to read.
        m_handler(number, Outcome::OwnerGone, {});
        return;
    }
    // For example, owner 0x3a00005 with own base 0x3a00000 and mask 0x1fffff gives 0x3a00005 &
    // ~0x1fffff = 0x3a00000, the base, so the change is reported as Own and nothing is read.
    if (isOwn(change)) {
        m_handler(number, Outcome::Own, {});
        return;
    }
    if (change.owner == XCB_WINDOW_NONE) {
        m_handler(number, Outcome::Empty, {});
        return;
    }
    if (superseded()) {
        m_handler(number, Outcome::Superseded, {});
        return;
    }
    // m_busy covers the read and the handler call for it; it is cleared only after the handler
    // returns.
    m_busy.store(true);
    PasteboardSnapshot snapshot;
    const Outcome outcome = readInto(snapshot);
    // A failed read hands over an empty snapshot rather than the targets read so far; every other
    // outcome keeps what readOffer stored.
    if (outcome == Outcome::Failed) {
        snapshot = {};
    }
    m_handler(number, outcome, std::move(snapshot));
    m_busy.store(false);
}

XcbPtr<xcb_generic_event_t>
X11ClipboardReader::waitFor(const std::function<bool(xcb_generic_event_t*)>& match,
                            Clock::time_point deadline)
{
    xcb_connection_t* c = m_connection.get();
    for (;;) {
        // Each event goes through note first, so owner changes that arrive during a transfer are
        // queued and can make superseded() true at the check below; events that do not match are
        // dropped.
        while (XcbPtr<xcb_generic_event_t> event{xcb_poll_for_event(c)}) {
            note(event.get());
            if (match(event.get())) {
                return event;
            }
        }
        // A newer owner makes this content history: its owner is not waited for any longer (one that
        // does not answer would hold up the newer copy for the whole step).
        if (xcb_connection_has_error(c) || superseded()) {
            return nullptr;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0) {
            return nullptr;
        }
        // Short slices so that a stop request is noticed quickly.
        pollfd fd{xcb_get_file_descriptor(c), POLLIN, 0};
        ::poll(&fd, 1, static_cast<int>(std::min<qint64>(left.count(), 100)));
    }
}

X11ClipboardReader::Transfer X11ClipboardReader::convert(xcb_atom_t target, qsizetype cap,
                                                         Clock::time_point deadline)
{
    Transfer transfer = convertOnce(target, cap, deadline);
    // A timeout, a broken read or a too-large transfer can leave the owner still writing to
    // m_window, so the window is replaced; a refusal means the owner is done, and the window is
    // kept.
    if (!transfer.ok && !transfer.refused) {
        renewWindow();
    }
    return transfer;
}

X11ClipboardReader::Transfer X11ClipboardReader::convertOnce(xcb_atom_t target, qsizetype cap,
                                                             Clock::time_point deadline)
{
    Transfer transfer;
    xcb_connection_t* c = m_connection.get();
    // Clears the property first, so that data left in it is not read as this answer.
    xcb_delete_property(c, m_window, m_property);
    xcb_convert_selection(c, m_window, m_clipboard, target, m_property, XCB_CURRENT_TIME);
    xcb_flush(c);

    // Recomputed for each wait: every wait gets at most stepTimeout and never runs past the
    // change's total deadline; with 1 s of the total left and a 2 s step, the wait gets 1 s.
    auto stepDeadline = [&] { return std::min(deadline, Clock::now() + m_limits.stepTimeout); };
    const auto notify = waitFor(
        [&](xcb_generic_event_t* e) {
            if ((e->response_type & 0x7f) != XCB_SELECTION_NOTIFY) {
                return false;
            }
            const auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(e);
            // Requestor, selection and target must all match, so a notification for another target
            // is not taken for this one.
            return n->requestor == m_window && n->selection == m_clipboard && n->target == target;
        },
        stepDeadline());
    if (!notify) {
        return transfer;
    }
    const auto* n = reinterpret_cast<xcb_selection_notify_event_t*>(notify.get());
    if (n->property == XCB_ATOM_NONE) {
        transfer.refused = true; // a clean "no": nothing is left running
        return transfer;
    }

    // Reads and deletes the property in pieces; deleting it is what asks an INCR sender for more.
    auto take = [&](QByteArray& out, xcb_atom_t& type) {
        // The offset and the requested length are in 4-byte units: each request asks for up to 1
        // << 20 units (4 MiB), and the offset moves by length / 4.
        quint32 offset = 0;
        for (;;) {
            const auto cookie =
                xcb_get_property(c, 0, m_window, m_property, XCB_GET_PROPERTY_TYPE_ANY, offset, 1 << 20);
            XcbPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(c, cookie, nullptr));
            if (!reply) {
                return false;
            }
            type = reply->type;
            const int length = xcb_get_property_value_length(reply.get());
            // The cap is checked before appending; on overflow the property is still deleted, and
            // take reports failure with tooLarge set.
            if (out.size() + length > cap) {
                transfer.tooLarge = true;
                xcb_delete_property(c, m_window, m_property);
                xcb_flush(c);
                return false;
            }
            out.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
            offset += static_cast<quint32>(length) / 4;
            if (reply->bytes_after == 0) {
                break;
            }
        }
        xcb_delete_property(c, m_window, m_property);
        xcb_flush(c);
        return true;
    };

    QByteArray first;
    xcb_atom_t type = XCB_ATOM_NONE;
    if (!take(first, type)) {
        return transfer;
    }
    // Not INCR: the whole content was in the single property.
    if (type != m_incr) {
        transfer.ok = true;
        transfer.bytes = std::move(first);
        transfer.type = type;
        return transfer;
    }

    // INCR: the owner announced a lower bound of the size and now sends pieces until an empty one.
    if (first.size() >= 4) {
        quint32 announced = 0;
        std::memcpy(&announced, first.constData(), 4);
        if (static_cast<qsizetype>(announced) > cap) {
            transfer.tooLarge = true;
            return transfer;
        }
    }
    QByteArray all;
    for (;;) {
        const auto event = waitFor(
            [&](xcb_generic_event_t* e) {
                if ((e->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) {
                    return false;
                }
                const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
                // Only a new value counts: the deletes that take performs also raise
                // PropertyNotify, with a Delete state, and must not match.
                return p->window == m_window && p->atom == m_property && p->state == XCB_PROPERTY_NEW_VALUE;
            },
            stepDeadline());
        if (!event) {
            return transfer;
        }
        QByteArray piece;
        xcb_atom_t pieceType = XCB_ATOM_NONE;
        if (!take(piece, pieceType)) {
            return transfer;
        }
        // An empty piece ends the transfer; the type of the last non-empty piece is reported.
        if (piece.isEmpty()) {
            break;
        }
        if (all.size() + piece.size() > cap) {
            transfer.tooLarge = true;
            return transfer;
        }
        all.append(piece);
        type = pieceType;
    }
    transfer.ok = true;
    transfer.bytes = std::move(all);
    transfer.type = type;
    return transfer;
}

X11ClipboardReader::Outcome X11ClipboardReader::readInto(PasteboardSnapshot& snapshot)
{
    xcb_connection_t* c = m_connection.get();
    // Late answers to earlier, abandoned conversions must not be taken for this one.
    while (XcbPtr<xcb_generic_event_t> stale{xcb_poll_for_event(c)}) {
        note(stale.get());
    }

    // One deadline covers the whole change: TARGETS and every target read after it share it.
    const auto deadline = Clock::now() + m_limits.totalTimeout;
    const Transfer targets = convert(m_targets, m_limits.maxSmall, deadline);
    if (!targets.ok) {
        // A TARGETS read cut short by a newer owner is Superseded; any other failure is Failed.
        return superseded() ? Outcome::Superseded : Outcome::Failed;
    }
    QList<QString> targetNames;
    QHash<QString, xcb_atom_t> atomsByName;
    const auto* atoms = reinterpret_cast<const xcb_atom_t*>(targets.bytes.constData());
    // The reply is an array of 32-bit atoms, and bytes past the last whole atom are ignored.
    // Unnamed atoms and repeated names are dropped while first-seen order is kept: [UTF8_STRING,
    // TEXT, UTF8_STRING] gives [UTF8_STRING, TEXT].
    for (qsizetype i = 0; i < targets.bytes.size() / qsizetype(sizeof(xcb_atom_t)); ++i) {
        const QString name = atomName(atoms[i]);
        if (!name.isEmpty() && !atomsByName.contains(name)) {
            targetNames.append(name);
            atomsByName.insert(name, atoms[i]);
        }
    }

    // A change that is read completely is reported as read even when a newer one has been announced
    // meanwhile: when the newer change is its owner quitting, this copy is all that is left of it.
    bool skipped = false;
    const auto content = ClipboardFormats::readOffer(
        targetNames, m_limits,
        [&](const QString& target, qsizetype cap) -> std::optional<QByteArray> {
            if (superseded()) {
                skipped = true;
                return std::nullopt;
            }
            // A target that fails without a newer owner is only left out; skipped is set only when
            // a newer owner is the reason, and once set it stays.
            const Transfer t = convert(atomsByName.value(target), cap, deadline);
            if (!t.ok) {
                skipped = skipped || superseded();
                return std::nullopt;
            }
            return t.bytes;
        },
        snapshot);
    // Reassertion is reported even when targets were skipped; otherwise any skip makes the whole
    // change Superseded, and failed targets still leave it Read.
    if (content == ClipboardFormats::OfferContent::reassertion) {
        return Outcome::Reassertion;
    }
    return skipped ? Outcome::Superseded : Outcome::Read;
}
