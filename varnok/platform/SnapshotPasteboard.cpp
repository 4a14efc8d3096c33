/*
 * Keeps a pasteboard's state as a snapshot: fromContent() turns a write into a type list and
 * stored bytes, the readers answer from that snapshot, and publish() installs a new one, moves the
 * change counter and emits changed().
 */
#include "SnapshotPasteboard.h"

#include "PasteboardTypes.h"

// Type order is file URLs, URLs, raw data, deferred types, then text; deferred types are listed
// but get no bytes, so data() answers nothing for them.
PasteboardSnapshot PasteboardSnapshot::fromContent(const PasteboardContent& content)
{
    PasteboardSnapshot snapshot;
    for (const QUrl& url : content.urls) {
        // Only local URLs count as files: one file URL plus one web URL give the types fileUrl and
        // url, with one entry in fileUrls.
        if (url.isLocalFile()) {
            snapshot.fileUrls.append(url);
        }
    }
    if (!snapshot.fileUrls.isEmpty()) {
        snapshot.types.append(PasteboardType::fileUrl);
    }
    if (!content.urls.isEmpty()) {
        snapshot.types.append(PasteboardType::url);
    }
    for (const auto& [type, bytes] : content.data) {
        if (!snapshot.types.contains(type)) {
            snapshot.types.append(type);
        }
        snapshot.data.insert(type, bytes);
        if (type == PasteboardType::png || type == PasteboardType::tiff || type == PasteboardType::jpeg) {
            snapshot.hasImage = true;
        }
    }
    for (const auto& [type, future] : content.deferred) {
        if (!snapshot.types.contains(type)) {
            snapshot.types.append(type);
        }
        if (type == PasteboardType::png || type == PasteboardType::tiff || type == PasteboardType::jpeg) {
            snapshot.hasImage = true;
        }
    }
    if (content.text) {
        snapshot.types.append(PasteboardType::string);
        snapshot.data.insert(PasteboardType::string, content.text->toUtf8());
    }
    return snapshot;
}

std::optional<QString> SnapshotPasteboard::string(const QString& type) const
{
    const auto it = m_snapshot.data.constFind(type);
    if (it == m_snapshot.data.cend()) {
        return std::nullopt;
    }
    // Decodes any stored bytes as UTF-8, raw data included.
    return QString::fromUtf8(*it);
}

std::optional<QByteArray> SnapshotPasteboard::data(const QString& type) const
{
    const auto it = m_snapshot.data.constFind(type);
    if (it == m_snapshot.data.cend()) {
        return std::nullopt;
    }
    return *it;
}

void SnapshotPasteboard::publish(PasteboardSnapshot snapshot, qint64 changes, Origin origin)
{
    m_snapshot = std::move(snapshot);
    m_changeCount += changes;
    m_lastOrigin = origin;
    Q_EMIT changed();
}
