// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QObject>
#include <QSet>

#include <list>
#include <memory>
#include <optional>

class MediaStorageService;
class MemoryPressureSource;

// The pictures of the cards, decoded no larger than 360 px: at most 30 of them or 15 MiB of pixels kept,
// the least recently used going first. Any thread (the views decode away from the main thread).
class ThumbnailCache : public QObject {
    Q_OBJECT
public:
    static constexpr int maxEntries = 30;
    static constexpr qint64 maxCost = 15'728'640;

    explicit ThumbnailCache(MediaStorageService& media, QObject* parent = nullptr);
    ~ThumbnailCache() override;

    // A media file (a thumbnail, a link's preview), decoded within the thumbnail budget.
    std::optional<QImage> image(const std::optional<QString>& filename);
    // A picture clip's card image: its thumbnail only, never the picture itself, which may be of any size.
    // A missing thumbnail is made again in the background from the picture (within the decode budget),
    // once per picture, and announced (thumbnailRemade); its card then asks again.
    std::optional<QImage> cardImage(const std::optional<QString>& thumbnail,
                                    const std::optional<QString>& payload);
    int count() const;
    // Empties the cache (the drawer was hidden, memory is short).
    void purge();
    // Empties the cache on the kernel's memory-pressure events, where it reports them.
    void watchMemoryPressure();
    MemoryPressureSource* memoryPressureSource() const { return m_memoryPressure.get(); }

Q_SIGNALS:
    // A thumbnail was made for the picture `payload`: the file `thumbnail` is the receiver's, to name in
    // the picture's clips or to delete.
    void thumbnailRemade(const QString& payload, const QString& thumbnail);

private:
    void remake(const QString& payload);

    struct Cached {
        QImage image;
        std::list<QString>::iterator recency;
    };
    MediaStorageService& m_media;
    mutable QMutex m_lock;
    QHash<QString, Cached> m_cache;
    std::list<QString> m_recency; // most recently used first
    qint64 m_cost = 0;
    QSet<QString> m_remade; // pictures whose thumbnail was made again (or could not be); main thread
    std::unique_ptr<MemoryPressureSource> m_memoryPressure;
};
