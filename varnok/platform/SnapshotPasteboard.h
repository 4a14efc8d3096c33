#pragma once

#include "Pasteboard.h"

#include <QHash>

// What the pasteboard held at one change: the type list and the representations that were read.
struct PasteboardSnapshot {
    QStringList types;
    QHash<QString, QByteArray> data; // by type identifier; strings are kept as UTF-8
    QList<QUrl> fileUrls;
    bool hasImage = false;

    static PasteboardSnapshot fromContent(const PasteboardContent& content);
};

// A pasteboard whose readers answer from the last published snapshot.
class SnapshotPasteboard : public Pasteboard {
    Q_OBJECT
public:
    using Pasteboard::Pasteboard;

    qint64 changeCount() const override { return m_changeCount; }
    QStringList types() const override { return m_snapshot.types; }
    std::optional<QString> string(const QString& type) const override;
    std::optional<QByteArray> data(const QString& type) const override;
    QList<QUrl> fileUrls() const override { return m_snapshot.fileUrls; }
    bool canReadImage() const override { return m_snapshot.hasImage; }
    bool lastChangeIsOwn() const override { return m_lastOrigin == Origin::own; }

protected:
    enum class Origin { other, own };
    // Installs new content; the change counter moves by `changes` (one per change of content).
    void publish(PasteboardSnapshot snapshot, qint64 changes = 1, Origin origin = Origin::other);
    const PasteboardSnapshot& snapshot() const { return m_snapshot; }

private:
    PasteboardSnapshot m_snapshot;
    qint64 m_changeCount = 0;
    Origin m_lastOrigin = Origin::other;
};
