#pragma once

#include "platform/SnapshotPasteboard.h"

// In-memory pasteboard for tests: another application's copy is simulated with copy().
class FakePasteboard : public SnapshotPasteboard {
    Q_OBJECT
public:
    using SnapshotPasteboard::SnapshotPasteboard;

    void write(const PasteboardContent& content) override
    {
        publish(PasteboardSnapshot::fromContent(content));
    }
    void clearContents() override { publish({}); }

    void copy(const PasteboardSnapshot& snapshot) { publish(snapshot); }
    void copyText(const QString& text) { write(PasteboardContent{text, {}, {}}); }
    // The application that owns the content quits, taking it along unless someone takes over.
    void ownerQuits()
    {
        const qint64 before = changeCount();
        Q_EMIT ownerVanished();
        if (changeCount() == before) {
            publish({});
        }
    }
};
