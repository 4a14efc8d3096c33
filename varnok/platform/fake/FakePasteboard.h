#pragma once

#include "../SnapshotPasteboard.h"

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
};
