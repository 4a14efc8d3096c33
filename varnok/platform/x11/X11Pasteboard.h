#pragma once

#include "X11ClipboardReader.h"
#include "platform/SnapshotPasteboard.h"

#include <QThread>

class QMimeData;

#include <chrono>
#include <deque>
#include <memory>

// The CLIPBOARD selection. A reader thread of its own learns of each change of owner from the X server and
// fetches the content into a snapshot; the change counter moves once that snapshot is in place, one change
// at a time and in order. Our own writes go through Qt's clipboard and are in place at once.
class X11Pasteboard : public SnapshotPasteboard {
    Q_OBJECT
public:
    explicit X11Pasteboard(X11ClipboardReader::Limits limits = {}, QObject* parent = nullptr);
    ~X11Pasteboard() override;

    void write(const PasteboardContent& content) override;
    void clearContents() override;

    // True while a change is being read.
    bool isReading() const { return m_reader->isBusy(); }
    bool announcesChanges() const override { return m_announces; }

Q_SIGNALS:
    void readFinished(X11ClipboardReader::Outcome outcome);

private:
    void onRead(X11ClipboardReader::Outcome outcome, PasteboardSnapshot snapshot);
    void ownWrite(QMimeData* mime, const PasteboardSnapshot& snapshot);

    QThread m_thread;
    X11ClipboardReader* m_reader = nullptr; // lives on m_thread
    bool m_announces = false;
    // When we made the writes that the reader has not seen yet: what it reports before them happened before
    // them, and the clipboard holds our content now.
    std::deque<std::chrono::steady_clock::time_point> m_ownWritesAhead;
    static constexpr std::chrono::milliseconds ownWriteWait{2000};
    static constexpr int ownerGoneDelay = 50;
    qint64 m_unpublished = 0; // changes whose content was replaced before it could be read
};
