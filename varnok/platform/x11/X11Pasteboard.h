#pragma once

#include "X11ClipboardReader.h"
#include "platform/SnapshotPasteboard.h"

#include <QThread>

#include <memory>

// The CLIPBOARD selection. Qt tells us when the owner changes; a reader thread then fetches the content into
// a snapshot, and the change counter moves once that snapshot is in place. Our own writes go through Qt's
// clipboard and are in place at once.
class X11Pasteboard : public SnapshotPasteboard {
    Q_OBJECT
public:
    explicit X11Pasteboard(X11ClipboardReader::Limits limits = {}, QObject* parent = nullptr);
    ~X11Pasteboard() override;

    void write(const PasteboardContent& content) override;
    void clearContents() override;

    // True while a change is being read.
    bool isReading() const { return m_requested > m_answered; }

Q_SIGNALS:
    void readFinished(X11ClipboardReader::Outcome outcome);

private:
    void onClipboardChanged();
    void onRead(qint64 request, X11ClipboardReader::Outcome outcome, PasteboardSnapshot snapshot);

    QThread m_thread;
    X11ClipboardReader* m_reader = nullptr; // lives on m_thread
    bool m_writing = false;
    qint64 m_requested = 0;    // changes announced by the X server
    qint64 m_answered = 0;     // changes the reader has finished with
    qint64 m_lastOwnWrite = 0; // m_requested at our last write; older reads are stale
    qint64 m_unpublished = 0;  // changes whose content was replaced before it could be read
    // The last change read completely after a newer one was announced; published after all when the newer
    // change turns out to be its owner quitting.
    std::optional<std::pair<qint64, PasteboardSnapshot>> m_lateRead;
};
