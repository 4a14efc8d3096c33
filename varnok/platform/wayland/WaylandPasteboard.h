#pragma once

#include "WaylandDataControl.h"
#include "platform/SnapshotPasteboard.h"

#include <QThread>

// The clipboard of a Wayland session, through a data-control protocol on a thread of its own. The change
// counter moves once a new selection has been read into the snapshot; our own writes are in place at once.
class WaylandPasteboard : public SnapshotPasteboard {
    Q_OBJECT
public:
    explicit WaylandPasteboard(ClipboardFormats::Limits limits = {}, QObject* parent = nullptr);
    ~WaylandPasteboard() override;

    // Connects and waits until the compositor has answered: false when it offers no data-control protocol
    // (the pasteboard is then of no use, and the caller takes another).
    bool start();
    QString protocol() const { return m_protocol; }

    void write(const PasteboardContent& content) override;
    void clearContents() override;
    bool announcesChanges() const override { return true; }

Q_SIGNALS:
    void readFinished(WaylandDataControl::Outcome outcome);

private:
    void onRead(qint64 ownWrites, WaylandDataControl::Outcome outcome, PasteboardSnapshot snapshot);

    QThread m_thread;
    WaylandDataControl* m_control = nullptr; // lives on m_thread
    QString m_protocol;
    qint64 m_ownWrites = 0;
    qint64 m_unpublished = 0; // selections replaced before they could be read
};
