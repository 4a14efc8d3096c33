#pragma once

#include "XcbHandles.h"
#include "platform/SnapshotPasteboard.h"
#include "platform/xdg/ClipboardFormats.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>

// The ids an X client gives its windows: resource_id_base with any bits of resource_id_mask.
struct X11ClientIds {
    uint32_t base = 0;
    uint32_t mask = 0;
};

// Watches and reads the CLIPBOARD selection on a connection of its own, so that a slow or hung owner only
// ever holds up this reader's thread. Each change of owner the X server announces (XFixes) is read as soon as
// it comes, in the order they came. Every wait has a deadline and every transfer a size cap.
class X11ClipboardReader : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        Read,        // the snapshot holds what could be read
        Empty,       // nobody owns the clipboard: it was cleared
        OwnerGone,   // nobody owns the clipboard: its owner quit or closed the window that held it
        Reassertion, // a clipboard tool put old content back; not a new copy
        Failed,      // the owner did not answer in time or the connection broke
        Superseded,  // a newer change arrived before this one was read
        Own,         // the application's own connection took the clipboard: a write of ours
    };

    // The application's own X connection (Qt's), known by the ids of its windows: owner changes to one of
    // them are our own writes, never read back.
    using OwnClient = X11ClientIds;

    using Limits = ClipboardFormats::Limits;

    // Called on the reader's thread, once for each change, in order.
    using ResultHandler = std::function<void(qint64 change, Outcome, PasteboardSnapshot)>;

    X11ClipboardReader(ResultHandler handler, Limits limits, OwnClient own = {});
    ~X11ClipboardReader() override;

    bool isConnected() const { return m_connection != nullptr; }
    // Whether the X server announces owner changes (XFixes); without it nothing is ever read.
    bool announcesChanges() const { return m_xfixesEventBase >= 0; }
    // Thread-safe: true while a change is being read.
    bool isBusy() const { return m_busy.load(); }
    // Thread-safe: gives up any read in progress.
    void stop() { m_stopping.store(true); }

public Q_SLOTS:
    // On the reader's thread: from now on each announced change is read and handed over.
    void start();

private:
    struct Transfer {
        bool ok = false;
        bool tooLarge = false;
        bool refused = false;
        QByteArray bytes;
        xcb_atom_t type = XCB_ATOM_NONE;
    };

    Transfer convert(xcb_atom_t target, qsizetype cap, std::chrono::steady_clock::time_point deadline);
    Transfer convertOnce(xcb_atom_t target, qsizetype cap, std::chrono::steady_clock::time_point deadline);
    void renewWindow();
    XcbPtr<xcb_generic_event_t> waitFor(const std::function<bool(xcb_generic_event_t*)>& match,
                                        std::chrono::steady_clock::time_point deadline);
    QString atomName(xcb_atom_t atom);
    // An owner change of the clipboard, as the X server announced it.
    struct Change {
        uint8_t subtype = 0;
        xcb_window_t owner = XCB_WINDOW_NONE;
    };
    // Queues the owner changes among the events: they are handled in order once the current one is done.
    void note(const xcb_generic_event_t* event);
    // Handles every queued change, taking in the events that came meanwhile, until none is left.
    void processEvents();
    void handle(const Change& change);
    bool isOwn(const Change& change) const
    {
        return change.owner != XCB_WINDOW_NONE && m_own.mask != 0 &&
               (change.owner & ~m_own.mask) == m_own.base;
    }
    // A newer owner took the clipboard: reading now would get its content, not this change's.
    bool superseded() const;
    Outcome readInto(PasteboardSnapshot& snapshot);

    ResultHandler m_handler;
    Limits m_limits;
    XcbConnection m_connection;
    OwnClient m_own;
    xcb_window_t m_window = XCB_WINDOW_NONE;      // receives conversions; renewed after one that went wrong
    xcb_window_t m_watchWindow = XCB_WINDOW_NONE; // receives the owner changes, for the reader's whole life
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    xcb_atom_t m_targets = XCB_ATOM_NONE;
    xcb_atom_t m_incr = XCB_ATOM_NONE;
    xcb_atom_t m_property = XCB_ATOM_NONE;
    int m_xfixesEventBase = -1;
    QHash<xcb_atom_t, QString> m_atomNames;
    std::deque<Change> m_changes;
    qint64 m_changeNumber = 0;
    bool m_processing = false;
    std::atomic<bool> m_busy{false};
    std::atomic<bool> m_stopping{false};
};
