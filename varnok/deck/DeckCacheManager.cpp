#include "DeckCacheManager.h"

#include "MemoryPressureSource.h"
#include "core/Clock.h"
#include "core/Logging.h"
#include "core/ThreadPriority.h"
#include "settings/AppSettings.h"
#include "statistics/AppStatisticsManager.h"
#include "storage/MediaStorageService.h"
#include "storage/StoreContext.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// The media files a clip names, in the order they are deleted: payload, thumbnail, link picture.
QStringList filesOf(const DeckItem& item)
{
    QStringList names;
    for (const auto* name :
         {&item.payloadFilename(), &item.thumbnailFilename(), &item.urlHeroImageFilename()}) {
        if (*name) {
            names.append(**name);
        }
    }
    return names;
}
} // namespace

DeckCacheManager::DeckCacheManager(MediaStorageService& media, AppSettings& settings,
                                   AppStatisticsManager& statistics, QObject* parent)
    : QObject(parent)
    , m_media(media)
    , m_settings(settings)
    , m_statistics(statistics)
    , m_saveRetry(new QTimer(this))
{
    m_loadThread.setMaxThreadCount(1);
    // A save that failed (another program held the store, the disk was full) is tried again without
    // waiting for the next change.
    m_saveRetry->setSingleShot(true);
    m_saveRetry->setInterval(2000);
    connect(m_saveRetry, &QTimer::timeout, this, [this] {
        if (m_context) {
            save();
        }
    });
}

DeckCacheManager::~DeckCacheManager() = default;

void DeckCacheManager::configure(StoreContext* context, std::optional<HistoryRead> readAhead)
{
    m_context = context;
    loadInitialL1Cache(std::move(readAhead));
    connect(&m_settings, &AppSettings::historyRetentionChosen, this,
            [this] { QTimer::singleShot(0, this, [this] { enforcePruning(); }); });
    // Where the kernel reports memory pressure, the thumbnails go first; the deck itself is never trimmed.
    m_memoryPressureSource = MemoryPressureSource::create();
    if (m_memoryPressureSource) {
        connect(m_memoryPressureSource.get(), &MemoryPressureSource::pressure, this,
                &DeckCacheManager::purgeTransientMemory);
    }
    if (m_complete) {
        completeConfiguration();
    }
}

void DeckCacheManager::loadInitialL1Cache(std::optional<HistoryRead> readAhead)
{
    if (!m_context) {
        return;
    }
    const StoreContext::BackgroundRead reader = m_context->backgroundReader();
    if (!reader && !readAhead) {
        m_items = m_context->fetchAllItemsNewestFirst().value_or(DeckItemList{});
        rebuildIndex();
        Q_EMIT itemsReset();
        return;
    }
    // The newest clips are there at once; a history longer than that is read on another thread (a
    // hundred thousand clips take most of a second) and joins the deck after them.
    m_items = m_context->fetchNewestItems(firstPageSize).value_or(DeckItemList{});
    rebuildIndex();
    Q_EMIT itemsReset();
    if (m_items.size() < firstPageSize) {
        return;
    }
    m_complete = false;
    m_loading = true;
    for (const DeckItemPtr& item : std::as_const(m_items)) {
        m_knownIds.insert(item->id());
    }
    m_load = new QFutureWatcher<Loaded>(this);
    connect(m_load, &QFutureWatcherBase::finished, this, [this] {
        if (m_loading) {
            takeLoadedItems(m_load->future().takeResult());
        }
    });
    // The clips the deck holds already come again in a history read ahead; they are left out when it joins.
    m_load->setFuture(readAhead ? readAhead->then(&m_loadThread, &DeckCacheManager::indexed)
                                : QtConcurrent::run(&m_loadThread, [reader, skip = m_knownIds] {
                                      ThreadPriority::yieldToForeground();
                                      return indexed(reader(skip));
                                  }));
}

DeckCacheManager::Loaded DeckCacheManager::indexed(std::optional<DeckItemList> items)
{
    Loaded loaded;
    loaded.items = std::move(items);
    if (loaded.items) {
        loaded.byHash.reserve(loaded.items->size());
        for (const DeckItemPtr& item : std::as_const(*loaded.items)) {
            loaded.byHash.insert(item->contentKey(), item.get());
        }
    }
    return loaded;
}

void DeckCacheManager::finishLoading()
{
    if (m_loading) {
        // Waiting here, the main thread is busy with nothing else: the reading need not leave it the cores.
        ThreadPriority::setForegroundBusy(false);
        m_load->waitForFinished();
        takeLoadedItems(m_load->future().takeResult());
    }
}

void DeckCacheManager::whenComplete(QObject* receiver, const std::function<void()>& action)
{
    if (m_complete) {
        action();
    } else {
        connect(this, &DeckCacheManager::loadingFinished, receiver, action, Qt::SingleShotConnection);
    }
}

void DeckCacheManager::takeLoadedItems(Loaded loaded)
{
    m_loading = false;
    m_load->deleteLater();
    m_load = nullptr;
    if (!loaded.items) {
        // The other connection could not read the store; this one reads it as it always did.
        loaded = indexed(m_context->fetchAllItemsNewestFirst());
        if (!loaded.items) {
            qCWarning(lcStore) << "the older clips could not be read; the deck holds the newest"
                               << m_items.size();
            return;
        }
    }
    DeckItemList older;
    older.reserve(loaded.items->size());
    DeckItemList superseded;
    DeckItemList changed;
    bool boardsCleared = false;
    for (DeckItemPtr& item : *loaded.items) {
        // Clips the deck holds already, or held and deleted meanwhile.
        if (m_knownIds.contains(item->id())) {
            loaded.byHash.remove(item->contentKey(), item.get());
            continue;
        }
        if (item->pinboardID() && m_boardsDeletedWhileLoading.contains(*item->pinboardID())) {
            item->setPinboardID(std::nullopt);
            m_context->update(item);
            boardsCleared = true;
        }
        // A copy made meanwhile of a clip that was not in the deck yet became a clip of its own; as with
        // any copy of a clip already there, it takes the older clip's pin and board, and there stays one.
        DeckItemPtr copy;
        for (const DeckItem* candidate : m_byHash.values(item->contentKey())) {
            if (m_addedWhileLoading.contains(candidate->id())) {
                copy = m_items.at(indexOf(candidate));
            }
        }
        if (copy) {
            if (item->isPinned() && !copy->isPinned()) {
                copy->setIsPinned(true);
            }
            if (item->pinboardID() && !copy->pinboardID()) {
                copy->setPinboardID(item->pinboardID());
            }
            loaded.byHash.remove(item->contentKey(), item.get());
            discardFiles(*item, copy.get());
            superseded.append(item);
            if (!changed.contains(copy)) {
                changed.append(copy);
            }
            continue;
        }
        older.append(std::move(item));
    }
    loaded.items.reset();
    // The deck's own clips go into the index built on the other thread, which then serves the deck.
    for (const DeckItemPtr& item : std::as_const(m_items)) {
        loaded.byHash.insert(item->contentKey(), item.get());
    }
    m_byHash = std::move(loaded.byHash);
    m_items.append(std::move(older));
    m_knownIds.clear();
    m_addedWhileLoading.clear();
    m_boardsDeletedWhileLoading.clear();
    m_complete = true;
    for (const DeckItemPtr& item : std::as_const(changed)) {
        m_context->update(item);
        Q_EMIT itemChanged(item);
    }
    if (!superseded.isEmpty()) {
        m_context->removeMany(superseded);
    }
    if (!superseded.isEmpty() || !changed.isEmpty() || boardsCleared) {
        save();
    }
    Q_EMIT itemsAppended();
    if (!superseded.isEmpty()) {
        Q_EMIT itemsDeleted();
    }
    completeConfiguration();
#ifdef __GLIBC__
    // The reading thread's buffers are free again: give their pages back.
    malloc_trim(0);
#endif
}

void DeckCacheManager::completeConfiguration()
{
    removeDemoDataIfPresent();
    enforcePruning();
    m_statistics.seedFromExistingDatabase(m_items);
    Q_EMIT loadingFinished();
}

void DeckCacheManager::removeDemoDataIfPresent()
{
    if (!m_context) {
        return;
    }
    DeckItemList demo;
    for (const DeckItemPtr& item : std::as_const(m_items)) {
        if (item->contentKey().startsWith("demo_") &&
            item->contentHash().startsWith(QLatin1String("demo_"))) {
            demo.append(item);
        }
    }
    deleteItems(demo);
}

void DeckCacheManager::rebuildIndex()
{
    m_byHash.clear();
    m_byHash.reserve(m_items.size());
    for (const DeckItemPtr& item : std::as_const(m_items)) {
        m_byHash.insert(item->contentKey(), item.get());
    }
}

qsizetype DeckCacheManager::indexOf(const DeckItem* item) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i).get() == item) {
            return i;
        }
    }
    return -1;
}

DeckItemPtr DeckCacheManager::itemWithContentHash(const QString& contentHash) const
{
    return itemWithContentKey(DeckItem::contentKeyOf(contentHash));
}

DeckItemPtr DeckCacheManager::itemWithContentKey(const QByteArray& key) const
{
    const auto candidates = m_byHash.values(key);
    if (candidates.isEmpty()) {
        return nullptr;
    }
    // Several clips with one hash only come from a store written elsewhere; the frontmost one wins.
    qsizetype best = -1;
    for (const DeckItem* candidate : candidates) {
        const qsizetype index = indexOf(candidate);
        if (index >= 0 && (best < 0 || index < best)) {
            best = index;
        }
    }
    return best >= 0 ? m_items.at(best) : nullptr;
}

void DeckCacheManager::save()
{
    // A failed save keeps the change in memory; the next successful save writes it, at the latest when
    // the retry comes.
    const bool saved = m_context->save();
    if (saved) {
        m_saveRetry->stop();
    } else if (!m_saveRetry->isActive()) {
        m_saveRetry->start();
    }
    if (saved != m_lastSaveSucceeded) {
        m_lastSaveSucceeded = saved;
        Q_EMIT saveStateChanged();
    }
}

bool DeckCacheManager::saveNow()
{
    if (m_context) {
        save();
    }
    return m_lastSaveSucceeded;
}

qsizetype DeckCacheManager::unsavedClipCount() const
{
    return m_context ? m_context->unsavedItemCount() : 0;
}

bool DeckCacheManager::savingBlockedBySpace() const
{
    return m_context && !m_lastSaveSucceeded && m_context->outOfSpace();
}

void DeckCacheManager::discardFiles(const DeckItem& item, const DeckItem* kept)
{
    const QStringList keptFiles = kept ? filesOf(*kept) : QStringList();
    for (const QString& name : filesOf(item)) {
        if (!keptFiles.contains(name)) {
            m_media.deleteFile(name);
        }
    }
}

void DeckCacheManager::upsertItem(const DeckItemPtr& item)
{
    if (!item) {
        return;
    }
    if (!m_context) {
        // Nothing records the clip, so nothing may keep its files either.
        discardFiles(*item, nullptr);
        return;
    }
    m_statistics.recordNewCopy(*item);

    const DeckItemPtr existing = itemWithContentKey(item->contentKey());
    if (!existing) {
        if (m_loading) {
            m_knownIds.insert(item->id());
            m_addedWhileLoading.insert(item->id());
        }
        m_context->insert(item);
        m_items.prepend(item);
        m_byHash.insert(item->contentKey(), item.get());
        Q_EMIT itemInserted(0);
        save();
        enforcePruning();
        return;
    }

    // The clip in the deck keeps its own files; those written for this copy are nobody's.
    if (existing != item) {
        discardFiles(*item, existing.get());
    }
    existing->setCreatedAt(Clock::shared().now());
    if (item->pinboardID()) {
        existing->setPinboardID(item->pinboardID());
    }
    const qsizetype from = indexOf(existing.get());
    if (from > 0) {
        m_items.move(from, 0);
        Q_EMIT itemMoved(int(from), 0);
    }
    Q_EMIT itemChanged(existing);
    m_context->update(existing);
    save();
}

void DeckCacheManager::deleteItem(const DeckItemPtr& itemRef)
{
    // Callers may pass a reference into a list that our own signals cause them to replace.
    const DeckItemPtr item = itemRef;
    if (!m_context || !item) {
        return;
    }
    for (const QString& name : filesOf(*item)) {
        m_media.deleteFile(name);
    }

    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i)->id() == item->id()) {
            const DeckItemPtr removed = m_items.takeAt(i);
            m_byHash.remove(removed->contentKey(), removed.get());
            Q_EMIT itemRemoved(int(i));
            break;
        }
    }
    m_context->remove(item);
    save();
    m_statistics.clipDeleted(*item);
    Q_EMIT itemsDeleted();
}

void DeckCacheManager::deleteItems(const DeckItemList& itemsRef)
{
    if (itemsRef.size() == 1) {
        deleteItem(itemsRef.first());
        return;
    }
    const DeckItemList victims = itemsRef;
    if (!m_context || victims.isEmpty()) {
        return;
    }
    QSet<QUuid> ids;
    ids.reserve(victims.size());
    QStringList files;
    for (const DeckItemPtr& victim : victims) {
        ids.insert(victim->id());
        m_statistics.clipDeleted(*victim);
        files += filesOf(*victim);
    }
    m_context->removeMany(victims);
    const qsizetype before = m_items.size();
    m_items.removeIf([&](const DeckItemPtr& item) {
        if (!ids.contains(item->id())) {
            return false;
        }
        m_byHash.remove(item->contentKey(), item.get());
        return true;
    });
    if (m_items.size() != before) {
        Q_EMIT itemsReset();
    }
    save();
    m_media.deleteFilesInBackground(files);
    Q_EMIT itemsDeleted();
}

void DeckCacheManager::sweepUnreferencedMedia(const QDateTime& notAfter,
                                              MediaStorageService::NamedElsewhere namedElsewhere)
{
    // Only the whole history tells which files are nobody's.
    if (!m_complete) {
        whenComplete(this,
                     [this, notAfter, namedElsewhere] { sweepUnreferencedMedia(notAfter, namedElsewhere); });
        return;
    }
    QSet<QString> referenced;
    referenced.reserve(m_items.size());
    for (const DeckItemPtr& item : std::as_const(m_items)) {
        for (const QString& name : filesOf(*item)) {
            referenced.insert(name);
        }
    }
    m_media.sweepUnreferenced(std::move(referenced), notAfter, std::move(namedElsewhere));
}

void DeckCacheManager::togglePin(const DeckItemPtr& itemRef)
{
    const DeckItemPtr item = itemRef;
    if (!item) {
        return;
    }
    item->setIsPinned(!item->isPinned());
    Q_EMIT itemChanged(item);
    if (m_context) {
        m_context->update(item);
        save();
    }
}

bool DeckCacheManager::itemDidChange(const DeckItemPtr& itemRef)
{
    const DeckItemPtr item = itemRef;
    if (!m_context || !item || !m_byHash.contains(item->contentKey(), item.get())) {
        return false;
    }
    Q_EMIT itemChanged(item);
    m_context->update(item);
    save();
    return true;
}

void DeckCacheManager::enforcePruning()
{
    // The oldest clips are the last to be read: retention waits for them.
    if (!m_context || !m_complete) {
        return;
    }
    const std::optional<double> period = HistoryRetentionPeriods::timeInterval(m_settings.historyRetention());
    if (!period) {
        return;
    }
    const QDateTime cutoff = Clock::shared().now().addMSecs(-qint64(*period * 1000.0));
    // The deck is in order of recency, so the clips older than the cutoff form its tail: look there only,
    // instead of walking 100,000 clips after every copy.
    DeckItemList victims;
    for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
        const DeckItemPtr& item = m_items.at(i);
        if (item->createdAt() >= cutoff) {
            break;
        }
        if (!item->isPinned()) {
            victims.append(item);
        }
    }
    std::reverse(victims.begin(), victims.end()); // newest victim first, as the deck has them
    deleteItems(victims);
}

void DeckCacheManager::purgeTransientMemory()
{
    const QMutexLocker lock(&m_l2Lock);
    m_l2Cache.clear();
    m_l2Recency.clear();
    m_l2Cost = 0;
}

std::optional<QImage> DeckCacheManager::image(const std::optional<QString>& filename)
{
    if (!filename || filename->isEmpty()) {
        return std::nullopt;
    }
    {
        const QMutexLocker lock(&m_l2Lock);
        if (const auto it = m_l2Cache.find(*filename); it != m_l2Cache.end()) {
            m_l2Recency.splice(m_l2Recency.begin(), m_l2Recency, it->recency);
            return it->image;
        }
    }
    const QString path = m_media.fileURL(*filename);
    QImageReader reader(path);
    // A thumbnail is small; anything else named here is decoded only within the budget.
    if (!reader.size().isValid()) {
        return std::nullopt;
    }
    const QImage image = MediaStorageService::decodeWithin(reader, MediaStorageService::thumbnailMaxPixels);
    if (image.isNull()) {
        return std::nullopt;
    }
    const qint64 cost = qint64(image.width()) * image.height() * 4;
    const QMutexLocker lock(&m_l2Lock);
    if (m_l2Cache.contains(*filename)) {
        return image; // decoded meanwhile on another thread
    }
    m_l2Recency.push_front(*filename);
    m_l2Cache.insert(*filename, CachedImage{image, m_l2Recency.begin()});
    m_l2Cost += cost;
    // Evict the least recently used until both limits hold again.
    while (m_l2Cache.size() > thumbnailCacheEntries ||
           (m_l2Cost > thumbnailCacheCost && m_l2Cache.size() > 1)) {
        const QString oldest = m_l2Recency.back();
        m_l2Recency.pop_back();
        const QImage evicted = m_l2Cache.take(oldest).image;
        m_l2Cost -= qint64(evicted.width()) * evicted.height() * 4;
    }
    return image;
}

int DeckCacheManager::cachedImageCount() const
{
    const QMutexLocker lock(&m_l2Lock);
    return int(m_l2Cache.size());
}

std::optional<QImage> DeckCacheManager::cardImage(const std::optional<QString>& thumbnail,
                                                  const std::optional<QString>& payload)
{
    if (auto found = image(thumbnail)) {
        return found;
    }
    if (payload && !payload->isEmpty()) {
        QMetaObject::invokeMethod(
            this, [this, name = *payload] { remakeThumbnail(name); }, Qt::QueuedConnection);
    }
    return std::nullopt;
}

void DeckCacheManager::remakeThumbnail(const QString& payload)
{
    if (m_remadeThumbnails.contains(payload)) {
        return;
    }
    m_remadeThumbnails.insert(payload);
    QtConcurrent::run([media = &m_media, path = m_media.fileURL(payload)] {
        return media->writeThumbnailFor(path);
    }).then(this, [this, payload](const std::optional<QString>& thumbnail) {
        if (!thumbnail) {
            qCInfo(lcStore) << "no thumbnail for a picture: unreadable or beyond the decode budget";
            return;
        }
        bool used = false;
        for (const DeckItemPtr& item : std::as_const(m_items)) {
            if (item->payloadFilename() == payload && item->kind() == DeckItemKind::image) {
                m_media.deleteFile(item->thumbnailFilename());
                item->setThumbnailFilename(*thumbnail);
                itemDidChange(item);
                used = true;
            }
        }
        if (!used) {
            m_media.deleteFile(*thumbnail);
        }
    });
}

template <typename T> void DeckCacheManager::setFilterField(T DeckFilter::*field, const T& value)
{
    if (m_filter.*field != value) {
        m_filter.*field = value;
        Q_EMIT filterChanged();
    }
}

void DeckCacheManager::setSearchText(const QString& text)
{
    setFilterField(&DeckFilter::searchText, text);
}

void DeckCacheManager::setSelectedKind(const std::optional<DeckItemKind>& kind)
{
    setFilterField(&DeckFilter::selectedKind, kind);
}

void DeckCacheManager::setSelectedSourceApp(const std::optional<QString>& name)
{
    setFilterField(&DeckFilter::selectedSourceApp, name);
}

void DeckCacheManager::setSelectedDateFilter(DateFilterOption option)
{
    setFilterField(&DeckFilter::selectedDateFilter, option);
}

void DeckCacheManager::setShowPinnedOnly(bool value)
{
    setFilterField(&DeckFilter::showPinnedOnly, value);
}

DeckItemList DeckCacheManager::filteredItems() const
{
    return m_filter.apply(m_items, Clock::shared().now(), Clock::shared().timeZone());
}

QStringList DeckCacheManager::availableSourceApps() const
{
    return DeckFilter::availableSourceApps(m_items);
}

QList<PinboardPtr> DeckCacheManager::boards() const
{
    return m_context ? m_context->fetchAllBoardsOldestFirst().value_or(QList<PinboardPtr>{})
                     : QList<PinboardPtr>{};
}

PinboardPtr DeckCacheManager::createBoard(const QString& title, const QString& emoji,
                                          const QString& badgeColorHex)
{
    auto board = std::make_shared<Pinboard>(Pinboard::Attributes{.title = title.trimmed(),
                                                                 .emoji = emoji,
                                                                 .badgeColorHex = badgeColorHex,
                                                                 .createdAt = Clock::shared().now()});
    if (m_context) {
        m_context->insertBoard(board);
        save();
    }
    Q_EMIT boardsChanged();
    return board;
}

void DeckCacheManager::setItemBoard(const DeckItemPtr& item, const std::optional<QUuid>& board)
{
    item->setPinboardID(board);
    Q_EMIT itemChanged(item);
    if (m_context) {
        m_context->update(item);
        save();
    }
}

void DeckCacheManager::putOnBoard(const DeckItemPtr& itemRef, const PinboardPtr& board)
{
    const DeckItemPtr item = itemRef;
    setItemBoard(item, board->id());
}

void DeckCacheManager::takeOffBoard(const DeckItemPtr& itemRef)
{
    const DeckItemPtr item = itemRef;
    setItemBoard(item, std::nullopt);
}

void DeckCacheManager::deleteBoard(const PinboardPtr& board)
{
    if (m_filter.activePinboardID == board->id()) {
        setActivePinboardID(std::nullopt);
    }
    if (m_loading) {
        m_boardsDeletedWhileLoading.insert(board->id());
    }
    DeckItemList changed;
    for (const DeckItemPtr& item : std::as_const(m_items)) {
        if (item->pinboardID() == board->id()) {
            item->setPinboardID(std::nullopt);
            changed.append(item);
            if (m_context) {
                m_context->update(item);
            }
        }
    }
    // One notice for a board of thousands of clips, not one (and a new filtering) per clip.
    if (changed.size() == 1) {
        Q_EMIT itemChanged(changed.first());
    } else if (!changed.isEmpty()) {
        Q_EMIT itemsChanged();
    }
    if (m_context) {
        m_context->removeBoard(board);
        save();
    }
    Q_EMIT boardsChanged();
}

void DeckCacheManager::setActivePinboardID(const std::optional<QUuid>& id)
{
    if (m_filter.activePinboardID != id) {
        m_filter.activePinboardID = id;
        Q_EMIT activePinboardIDChanged();
        Q_EMIT filterChanged();
    }
}
