// SPDX-License-Identifier: GPL-3.0-or-later
#include "ThumbnailCache.h"

#include "MemoryPressureSource.h"
#include "core/Logging.h"
#include "storage/MediaStorageService.h"

#include <QImageReader>
#include <QtConcurrent/QtConcurrentRun>

ThumbnailCache::ThumbnailCache(MediaStorageService& media, QObject* parent)
    : QObject(parent)
    , m_media(media)
{
}

ThumbnailCache::~ThumbnailCache() = default;

void ThumbnailCache::watchMemoryPressure()
{
    // A second call keeps the source already made instead of opening the pressure file again and
    // connecting once more.
    if (m_memoryPressure) {
        return;
    }
    m_memoryPressure = MemoryPressureSource::create();
    // Null where the kernel has no pressure file or accepted neither trigger; the cache is then
    // emptied only by explicit purge calls.
    if (m_memoryPressure) {
        connect(m_memoryPressure.get(), &MemoryPressureSource::pressure, this, &ThumbnailCache::purge);
    }
}

void ThumbnailCache::purge()
{
    const QMutexLocker lock(&m_lock);
    m_cache.clear();
    m_recency.clear();
    m_cost = 0;
}

int ThumbnailCache::count() const
{
    const QMutexLocker lock(&m_lock);
    return int(m_cache.size());
}

std::optional<QImage> ThumbnailCache::image(const std::optional<QString>& filename)
{
    if (!filename || filename->isEmpty()) {
        return std::nullopt;
    }
    {
        const QMutexLocker lock(&m_lock);
        if (const auto it = m_cache.find(*filename); it != m_cache.end()) {
            // splice moves the list node itself to the front, so the iterator stored in the entry
            // stays valid and marks it as most recently used.
            m_recency.splice(m_recency.begin(), m_recency, it->recency);
            return it->image;
        }
    }
    // The lookup's lock is released before decoding, so other threads keep reading the cache
    // meanwhile; two threads may then decode the same file, which the check after relocking
    // handles.
    QImageReader reader(m_media.fileURL(*filename));
    // A thumbnail is small; anything else named here is decoded only within the budget.
    if (!reader.size().isValid()) {
        return std::nullopt;
    }
    const QImage image = MediaStorageService::decodeWithin(reader, MediaStorageService::thumbnailMaxPixels);
    if (image.isNull()) {
        return std::nullopt;
    }
    // Four bytes per pixel: a 300×200 picture costs 240,000 of the budget. Eviction subtracts the
    // same product, so m_cost stays the sum over the entries held.
    const qint64 cost = qint64(image.width()) * image.height() * 4;
    const QMutexLocker lock(&m_lock);
    if (m_cache.contains(*filename)) {
        return image; // decoded meanwhile on another thread
    }
    m_recency.push_front(*filename);
    m_cache.insert(*filename, Cached{image, m_recency.begin()});
    m_cost += cost;
    // Evict the least recently used until both limits hold again.
    while (m_cache.size() > maxEntries || (m_cost > maxCost && m_cache.size() > 1)) {
        const QString oldest = m_recency.back();
        m_recency.pop_back();
        const QImage evicted = m_cache.take(oldest).image;
        m_cost -= qint64(evicted.width()) * evicted.height() * 4;
    }
    return image;
}

std::optional<QImage> ThumbnailCache::cardImage(const std::optional<QString>& thumbnail,
                                                const std::optional<QString>& payload)
{
    if (auto found = image(thumbnail)) {
        return found;
    }
    if (payload && !payload->isEmpty()) {
        // Queued, so remake runs from the event loop in this object's thread even when a view
        // calls cardImage from another thread; m_remade is touched only there.
        QMetaObject::invokeMethod(
            this, [this, name = *payload] { remake(name); }, Qt::QueuedConnection);
    }
    return std::nullopt;
}

void ThumbnailCache::remake(const QString& payload)
{
    // The name is recorded before the job starts and never removed, so each picture is tried once,
    // whether the thumbnail is made or not.
    if (m_remade.contains(payload)) {
        return;
    }
    m_remade.insert(payload);
    // Decoding and writing run on the thread pool; the continuation, given this as context, runs
    // back in this object's thread.
    QtConcurrent::run([media = &m_media, path = m_media.fileURL(payload)] {
        return media->writeThumbnailFor(path);
    }).then(this, [this, payload](const std::optional<QString>& thumbnail) {
        if (!thumbnail) {
            qCInfo(lcStore) << "no thumbnail for a picture: unreadable or beyond the decode budget";
            return;
        }
        Q_EMIT thumbnailRemade(payload, *thumbnail);
    });
}
