#pragma once

#include "CaptureSource.h"
#include "model/DeckItem.h"

#include <QObject>

#include <functional>
#include <optional>

class DeckCacheManager;
class MediaStorageService;
class Pasteboard;

// Turns a copied image or file into a clip. Images are kept as PNG or JPEG bytes (anything else is converted
// to PNG) with a thumbnail; files are kept as a reference to their location.
class ImagePayloadBuilder : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 maxImageBytes = 26'214'400; // 25 MiB, after conversion
    static inline const QString previewText = QStringLiteral("Screenshot / Image");

    using Source = CaptureSource;

    // What the builder decides from the bytes alone, before anything is written.
    struct Prepared {
        QByteArray bytes; // PNG, JPEG, or the original bytes when they could not be converted
        int width = 0;
        int height = 0;
        QString contentHash;
        QString subtitle;
    };

    ImagePayloadBuilder(DeckCacheManager& deck, MediaStorageService& media, QObject* parent = nullptr);

    // The image bytes on the pasteboard: the first image type that has data.
    static std::optional<QByteArray> imageBytes(const Pasteboard& pasteboard);
    // Nothing when the bytes are no image or too large.
    static std::optional<Prepared> prepare(const QByteArray& bytes);
    static QString describe(int width, int height, qint64 bytes);
    static DeckItemPtr fileClip(const QUrl& url, const Source& source);

    void processImagePayload(const Pasteboard& pasteboard, const Source& source);
    void processFilePayload(const Pasteboard& pasteboard, const Source& source);
    // What a copy of one file or folder records.
    void addFile(const QUrl& url, const Source& source);
    // Writes a prepared picture's files, then records the clip (the same picture again moves its clip).
    void addPrepared(const Prepared& prepared, const Source& source);

    void setCopySound(std::function<void()> play) { m_playCopySound = std::move(play); }

private:
    void store(const DeckItemPtr& item);

    DeckCacheManager& m_deck;
    MediaStorageService& m_media;
    std::function<void()> m_playCopySound;
};
