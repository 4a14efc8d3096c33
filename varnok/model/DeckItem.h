#pragma once

#include "DeckItemKind.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <array>
#include <atomic>
#include <memory>
#include <optional>

class PayloadReader;

// One clip of the history. Clips are shared by pointer between the deck and the store; identity is the
// object, never the attribute values.
class DeckItem {
public:
    static constexpr int previewLength = 500; // user-perceived characters

    // The attributes in their stored order; designated initialisers name them at construction.
    // A SHA-256 as its 32 bytes.
    using Digest = std::array<char, 32>;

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

    // Where a clip came from and how its card describes it: the same for thousands of clips, which then
    // share one copy.
    struct Labels {
        QString sourceAppBundleID;
        QString sourceAppName;
        QString headerTintHex;
        QString metadataSubtitle;
        bool operator==(const Labels&) const = default;
    };

    // Cuts the preview text to its first 500 characters; nothing else is changed.
    explicit DeckItem(Attributes attributes);
    // For the store: the kind as it was stored, which may name no kind at all.
    DeckItem(Attributes attributes, QString kindRaw);
    // For the store: with labels shared with other clips (the attributes' own are not used), and the
    // content hash already read as a digest where it is one (the attributes' hash is then not used).
    DeckItem(Attributes attributes, QString kindRaw, std::shared_ptr<const Labels> labels,
             std::optional<Digest> digest = std::nullopt);

    DeckItem(const DeckItem&) = delete;
    DeckItem& operator=(const DeckItem&) = delete;

    const QUuid& id() const { return m_id; }
    // The content hash as it was given (64 lower-case hexadecimal digits for our own clips).
    QString contentHash() const;
    // The same hash as a key for tables of clips: the SHA-256's 32 bytes, or the text of another kind of
    // hash. It may point into this clip, so it is valid only as long as the clip.
    QByteArray contentKey() const;
    // The key of a content hash given as text.
    static QByteArray contentKeyOf(const QString& contentHash);
    // The digest of a hash written as 64 lower-case hexadecimal digits (as the store keeps it), else nothing.
    static std::optional<Digest> digestOfHex(QByteArrayView hash);
    const QString& kindRaw() const { return m_kindRaw; }
    DeckItemKind kind() const { return m_kind; }
    void setKind(DeckItemKind kind);
    const QString& previewText() const { return m_previewText; }
    const std::optional<QString>& rawText() const { return m_rawText; }
    const std::optional<QString>& payloadFilename() const { return m_rare ? m_rare->payloadFilename : none; }
    const std::optional<QString>& thumbnailFilename() const
    {
        return m_rare ? m_rare->thumbnailFilename : none;
    }
    qint64 payloadSizeBytes() const { return m_payloadSizeBytes; }
    const QString& sourceAppBundleID() const { return m_labels->sourceAppBundleID; }
    const QString& sourceAppName() const { return m_labels->sourceAppName; }
    const QString& headerTintHex() const { return m_labels->headerTintHex; }
    const QString& metadataSubtitle() const { return m_labels->metadataSubtitle; }
    const std::optional<QString>& urlTitle() const { return m_rare ? m_rare->urlTitle : none; }
    const std::optional<QString>& urlDomain() const { return m_rare ? m_rare->urlDomain : none; }
    const std::optional<QString>& urlHeroImageFilename() const
    {
        return m_rare ? m_rare->urlHeroImageFilename : none;
    }
    const QDateTime& createdAt() const { return m_createdAt; }
    bool isPinned() const { return m_isPinned; }
    const std::optional<QUuid>& pinboardID() const { return m_pinboardID; }

    // What may change after a clip was stored.
    void setCreatedAt(const QDateTime& value)
    {
        m_createdAt = value;
        m_createdAtMsecs = value.toMSecsSinceEpoch();
    }
    // createdAt as milliseconds since 1970, for comparisons on hot paths.
    qint64 createdAtMsecs() const { return m_createdAtMsecs; }
    void setIsPinned(bool value) { m_isPinned = value; }
    void setPinboardID(const std::optional<QUuid>& value) { m_pinboardID = value; }
    void setUrlTitle(const std::optional<QString>& value) { setRare(&Rare::urlTitle, value); }
    void setUrlDomain(const std::optional<QString>& value) { setRare(&Rare::urlDomain, value); }
    void setUrlHeroImageFilename(const std::optional<QString>& value)
    {
        setRare(&Rare::urlHeroImageFilename, value);
    }
    void setThumbnailFilename(const std::optional<QString>& value)
    {
        setRare(&Rare::thumbnailFilename, value);
    }

    // The full text: the text kept in the record, else the payload file's text, else the preview.
    QString resolvedText(const PayloadReader& payloads) const;
    // The image bytes of an image clip: the payload file, else the thumbnail.
    std::optional<QByteArray> resolvedImageData(const PayloadReader& payloads) const;
    static std::optional<QByteArray> resolvedImageData(const QStringList& files,
                                                       const PayloadReader& payloads);
    // The files that hold an image clip's picture, in the order they are read; none for other kinds.
    QStringList imageFilenames() const;

    // The first `limit` user-perceived characters of `text`.
    static QString prefixOfCharacters(const QString& text, int limit);

    // Whether a text of the clip is in the composed normal form, as the search found out once (a clip's
    // texts never change): not known yet, composed, or not (and then whether composing makes ASCII
    // characters of some, as of the Kelvin sign). Any thread.
    enum class TextForm : quint8 { unknown, composed, other, composesAscii };
    enum class Text : quint8 { preview, raw };
    TextForm textForm(Text text) const
    {
        return TextForm((m_textForms.load(std::memory_order_relaxed) >> (2 * int(text))) & 3);
    }
    void setTextForm(Text text, TextForm form) const
    {
        m_textForms.fetch_or(quint8(int(form) << (2 * int(text))), std::memory_order_relaxed);
    }

private:
    // What most clips lack: files, link details, a content hash of another form. A hundred thousand clips
    // are kept in memory; these fields are there only for the clips that have them.
    struct Rare {
        std::optional<QString> payloadFilename;
        std::optional<QString> thumbnailFilename;
        std::optional<QString> urlTitle;
        std::optional<QString> urlDomain;
        std::optional<QString> urlHeroImageFilename;
        QString contentHashText; // a hash that is not 64 lower-case hexadecimal digits, as it was given
    };
    static const std::optional<QString> none;
    void setRare(std::optional<QString> Rare::*field, const std::optional<QString>& value)
    {
        if (value || m_rare) {
            if (!m_rare) {
                m_rare = std::make_unique<Rare>();
            }
            (*m_rare).*field = value;
        }
    }

    QUuid m_id;
    Digest m_digest{}; // the SHA-256 of the content, when the hash is one
    QString m_previewText;
    std::optional<QString> m_rawText;
    QString m_kindRaw;
    std::shared_ptr<const Labels> m_labels;
    QDateTime m_createdAt;
    qint64 m_createdAtMsecs = 0;
    qint64 m_payloadSizeBytes = 0;
    std::optional<QUuid> m_pinboardID;
    DeckItemKind m_kind = DeckItemKind::text; // what m_kindRaw reads as
    bool m_isPinned = false;
    bool m_hasDigest = false;
    mutable std::atomic<quint8> m_textForms{0};
    std::unique_ptr<Rare> m_rare;
};

using DeckItemPtr = std::shared_ptr<DeckItem>;
using DeckItemList = QList<DeckItemPtr>;
