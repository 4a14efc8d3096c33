#pragma once

#include "DeckItemKind.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <memory>
#include <optional>

class PayloadReader;

// One clip of the history. Clips are shared by pointer between the deck and the store; identity is the
// object, never the attribute values.
class DeckItem {
public:
    static constexpr int previewLength = 500; // user-perceived characters

    // The attributes in their stored order; designated initialisers name them at construction.
    struct Attributes {
        QUuid id;
        QString contentHash;
        DeckItemKind kind = DeckItemKind::text;
        QString previewText;
        std::optional<QString> rawText;
        std::optional<QString> payloadFilename;
        std::optional<QString> thumbnailFilename;
        qint64 payloadSizeBytes = 0;
        QString sourceAppBundleID;
        QString sourceAppName;
        QString headerTintHex;
        QString metadataSubtitle;
        std::optional<QString> urlTitle;
        std::optional<QString> urlDomain;
        std::optional<QString> urlHeroImageFilename;
        QDateTime createdAt;
        bool isPinned = false;
        std::optional<QUuid> pinboardID;
    };

    // Cuts the preview text to its first 500 characters; nothing else is changed.
    explicit DeckItem(Attributes attributes);
    // For the store: the kind as it was stored, which may name no kind at all.
    DeckItem(Attributes attributes, QString kindRaw);

    DeckItem(const DeckItem&) = delete;
    DeckItem& operator=(const DeckItem&) = delete;

    const QUuid& id() const { return m_a.id; }
    const QString& contentHash() const { return m_a.contentHash; }
    const QString& kindRaw() const { return m_kindRaw; }
    DeckItemKind kind() const { return m_kind; }
    void setKind(DeckItemKind kind);
    const QString& previewText() const { return m_a.previewText; }
    const std::optional<QString>& rawText() const { return m_a.rawText; }
    const std::optional<QString>& payloadFilename() const { return m_a.payloadFilename; }
    const std::optional<QString>& thumbnailFilename() const { return m_a.thumbnailFilename; }
    qint64 payloadSizeBytes() const { return m_a.payloadSizeBytes; }
    const QString& sourceAppBundleID() const { return m_a.sourceAppBundleID; }
    const QString& sourceAppName() const { return m_a.sourceAppName; }
    const QString& headerTintHex() const { return m_a.headerTintHex; }
    const QString& metadataSubtitle() const { return m_a.metadataSubtitle; }
    const std::optional<QString>& urlTitle() const { return m_a.urlTitle; }
    const std::optional<QString>& urlDomain() const { return m_a.urlDomain; }
    const std::optional<QString>& urlHeroImageFilename() const { return m_a.urlHeroImageFilename; }
    const QDateTime& createdAt() const { return m_a.createdAt; }
    bool isPinned() const { return m_a.isPinned; }
    const std::optional<QUuid>& pinboardID() const { return m_a.pinboardID; }

    // What may change after a clip was stored.
    void setCreatedAt(const QDateTime& value)
    {
        m_a.createdAt = value;
        m_createdAtMsecs = value.toMSecsSinceEpoch();
    }
    // createdAt as milliseconds since 1970, for comparisons on hot paths.
    qint64 createdAtMsecs() const { return m_createdAtMsecs; }
    void setIsPinned(bool value) { m_a.isPinned = value; }
    void setPinboardID(const std::optional<QUuid>& value) { m_a.pinboardID = value; }
    void setUrlTitle(const std::optional<QString>& value) { m_a.urlTitle = value; }
    void setUrlDomain(const std::optional<QString>& value) { m_a.urlDomain = value; }
    void setUrlHeroImageFilename(const std::optional<QString>& value) { m_a.urlHeroImageFilename = value; }
    void setThumbnailFilename(const std::optional<QString>& value) { m_a.thumbnailFilename = value; }

    // The full text: the text kept in the record, else the payload file's text, else the preview.
    QString resolvedText(const PayloadReader& payloads) const;
    // The image bytes of an image clip: the payload file, else the thumbnail.
    std::optional<QByteArray> resolvedImageData(const PayloadReader& payloads) const;

    // The first `limit` user-perceived characters of `text`.
    static QString prefixOfCharacters(const QString& text, int limit);

private:
    Attributes m_a;
    QString m_kindRaw;
    DeckItemKind m_kind = DeckItemKind::text; // what m_kindRaw reads as
    qint64 m_createdAtMsecs = 0;
};

using DeckItemPtr = std::shared_ptr<DeckItem>;
using DeckItemList = QList<DeckItemPtr>;
