#include "ClipboardKeeper.h"

#include "AutoPaster.h"
#include "capture/PasteboardMonitor.h"
#include "platform/PasteboardTypes.h"

ClipboardKeeper::ClipboardKeeper(Pasteboard& pasteboard, PasteboardMonitor& monitor, AutoPaster& paster,
                                 QObject* parent)
    : QObject(parent)
    , m_pasteboard(pasteboard)
    , m_monitor(monitor)
    , m_paster(paster)
{
    connect(&m_pasteboard, &Pasteboard::ownerVanished, this, &ClipboardKeeper::ownerVanished);
}

PasteboardContent ClipboardKeeper::contentOf(const Pasteboard& pasteboard)
{
    PasteboardContent content;
    content.urls = pasteboard.fileUrls();
    for (const QUrl& url : std::as_const(content.urls)) {
        content.data.append({QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url.toEncoded()});
        break; // one file per clip
    }
    for (const QString& type : {PasteboardType::png, PasteboardType::jpeg, PasteboardType::tiff}) {
        if (const auto bytes = pasteboard.data(type)) {
            content.data.append({type, *bytes});
        }
    }
    content.text = pasteboard.string(PasteboardType::string);
    return content;
}

void ClipboardKeeper::ownerVanished()
{
    // The content that is leaving may not have been polled yet: take it now, while it can still be read.
    m_monitor.poll();
    if (!m_monitor.lastChangeCaptured()) {
        return; // never recorded (a secret, an ignored application, nothing readable): let it go
    }
    const PasteboardContent content = contentOf(m_pasteboard);
    if (content.text || !content.urls.isEmpty() || !content.data.isEmpty()) {
        m_paster.writeOwnContent(content);
    }
}
