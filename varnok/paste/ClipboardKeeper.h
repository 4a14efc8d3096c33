#pragma once

#include "platform/Pasteboard.h"

#include <QObject>

class AutoPaster;
class PasteboardMonitor;

// When the application that owned a copy quits, its content would leave with it. If that copy was recorded,
// varnok offers the same content in its place, so a paste still works; the copy stays one clip.
class ClipboardKeeper : public QObject {
    Q_OBJECT
public:
    ClipboardKeeper(Pasteboard& pasteboard, PasteboardMonitor& monitor, AutoPaster& paster,
                    QObject* parent = nullptr);

    // The pasteboard's current content as one write puts it back.
    static PasteboardContent contentOf(const Pasteboard& pasteboard);

private:
    void ownerVanished();

    Pasteboard& m_pasteboard;
    PasteboardMonitor& m_monitor;
    AutoPaster& m_paster;
};
