#pragma once

#include "CaptureSource.h"
#include "LinkMetadataService.h"
#include "model/DeckItem.h"

#include <QObject>

#include <functional>

class DeckCacheManager;
class MediaStorageService;

// Turns a copied string into a clip: colour, link, code or text, with its hash and description. Texts too
// large to keep inside the record go to a payload file first.
class TextPayloadBuilder : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maxCapturedBytes = 52'428'800; // 50 MiB
    static constexpr qint64 maxInlineBytes = 250'000;
    static constexpr qint64 longDescriptionBytes = 1'048'576;

    // Everything the builder decides from the text alone.
    struct Classification {
        DeckItemKind kind = DeckItemKind::text;
        QString contentHash;
        QString previewText; // before the record's 500-character cut
        QString subtitle;
        qint64 byteLength = 0;
        bool needsPayloadFile = false;
        QString host; // for links
    };

    using LinkMetadata = ::LinkMetadata;
    using LinkMetadataFetcher =
        std::function<void(const QUrl& url, QObject* context, std::function<void(LinkMetadata)>)>;

    TextPayloadBuilder(DeckCacheManager& deck, MediaStorageService& media, QObject* parent = nullptr);

    // Nothing for a text over the capture limit.
    static std::optional<Classification> classify(const QString& text);
    static bool isCode(const QString& trimmed);
    static qsizetype lineCount(const QString& text);
    // "1 line", "2 lines", …
    static QString linesText(qsizetype lines);
    static qsizetype characterCount(const QString& text);
    static QString describe(const QString& text, qint64 byteLength);
    static void applyLinkMetadata(DeckItem& item, const QString& host, const LinkMetadata& metadata);

    void processTextPayload(const QString& string, const QString& appBundleID, const QString& appName,
                            const QString& tintHex);

    void setCopySound(std::function<void()> play) { m_playCopySound = std::move(play); }
    void setLinkMetadataFetcher(LinkMetadataFetcher fetcher) { m_fetchLinkMetadata = std::move(fetcher); }

private:
    using Source = CaptureSource;
    void build(const QString& string, const Classification& c, const Source& source);
    void store(const DeckItemPtr& item);

    DeckCacheManager& m_deck;
    MediaStorageService& m_media;
    std::function<void()> m_playCopySound;
    LinkMetadataFetcher m_fetchLinkMetadata;
};
