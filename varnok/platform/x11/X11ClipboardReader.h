#pragma once

#include "XcbHandles.h"
#include "platform/SnapshotPasteboard.h"
#include "platform/xdg/ClipboardFormats.h"

#include <QObject>

#include <atomic>
#include <chrono>
#include <functional>

// Reads the CLIPBOARD selection on a connection of its own, so that a slow or hung owner only ever holds up
// this reader's thread. Every wait has a deadline and every transfer a size cap.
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
    };

    using Limits = ClipboardFormats::Limits;

    using ResultHandler = std::function<void(qint64 request, Outcome, PasteboardSnapshot)>;

    X11ClipboardReader(ResultHandler handler, Limits limits);
    ~X11ClipboardReader() override;

    bool isConnected() const { return m_connection != nullptr; }
    // Thread-safe: announces that change `request` is the newest one.
    void announce(qint64 request) { m_latest.store(request); }
    void stop() { m_stopping.store(true); }

public Q_SLOTS:
    void read(qint64 request);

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
    // Keeps track of why the clipboard's owner last changed.
    void note(const xcb_generic_event_t* event);
    Outcome readInto(PasteboardSnapshot& snapshot, qint64 request);
    bool superseded(qint64 request) const { return m_latest.load() > request || m_stopping.load(); }

    ResultHandler m_handler;
    Limits m_limits;
    XcbConnection m_connection;
    xcb_window_t m_window = XCB_WINDOW_NONE;
    xcb_atom_t m_clipboard = XCB_ATOM_NONE;
    xcb_atom_t m_targets = XCB_ATOM_NONE;
    xcb_atom_t m_incr = XCB_ATOM_NONE;
    xcb_atom_t m_property = XCB_ATOM_NONE;
    int m_xfixesEventBase = -1;
    bool m_ownerGone = false;
    QHash<xcb_atom_t, QString> m_atomNames;
    std::atomic<qint64> m_latest{0};
    std::atomic<bool> m_stopping{false};
};
