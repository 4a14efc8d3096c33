/*
 * Keeps the deck of clips, newest first, in memory and in step with the store behind m_context and
 * the media files the clips name. m_items owns the clips and m_byHash maps content keys to raw
 * pointers into it, so insertions and removals update both. configure sets the context and reads
 * the history; with a HistoryReader the older clips arrive later through takeRest, and until then
 * the known-id, added and deleted-board sets record what happens meanwhile so the merge neither
 * doubles nor revives clips. Changes go through the context and then save(), which retries a
 * failed save from a single-shot timer.
 */
#include "DeckCacheManager.h"

#include "Retention.h"
#include "core/Clock.h"
#include "core/Logging.h"
#include "settings/AppSettings.h"
#include "statistics/AppStatisticsManager.h"
#include "storage/MediaStorageService.h"
#include "storage/StoreContext.h"

#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

// The media files a clip names, in the order they are deleted: payload, thumbnail, link picture.
QStringList filesOf(const DeckItem& item)
{
    QStringList names;
    for (const auto* name :
         {&item.payloadFilename(), &item.thumbnailFilename(), &item.urlHeroImageFilename()}) {
        // Each name is optional; only set ones are listed, so a clip with no files gives an empty
        // list.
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
    // A save that failed (another program held the store, the disk was full) is tried again without
    // waiting for the next change.
    m_saveRetry->setSingleShot(true);
    m_saveRetry->setInterval(2000);
    // save() dereferences m_context, so a retry firing before configure does nothing.
    connect(m_saveRetry, &QTimer::timeout, this, [this] {
        if (m_context) {
            save();
        }
    });
}

DeckCacheManager::~DeckCacheManager() = default;

void DeckCacheManager::configure(StoreContext* context, HistoryReader* history)
{
    m_context = context;
    if (!history) {
        // Without a reader the whole history is read here at once; a failed fetch leaves the deck
        // empty.
        m_items = m_context->fetchAllItemsNewestFirst().value_or(DeckItemList{});
    } else {
        // The newest clips are there at once; a longer history joins the deck after them, read meanwhile.
        m_items = history->start(*m_context, [this](HistoryReader::Rest rest) { takeRest(std::move(rest)); });
        if (!history->isComplete()) {
            // The ids read so far let takeRest skip any of these clips the rest brings again, even
            // after they were deleted meanwhile.
            m_complete = false;
            for (const DeckItemPtr& item : std::as_const(m_items)) {
                m_knownIds.insert(item->id());
            }
        }
    }
    // This index covers only the clips read so far; takeRest replaces it with the one built
    // alongside the rest.
    rebuildIndex();
    Q_EMIT itemsReset();
    // Pruning after a new retention choice is queued to the event loop, so it runs after the
    // emitting call has returned.
    connect(&m_settings, &AppSettings::historyRetentionChosen, this,
            [this] { QTimer::singleShot(0, this, [this] { enforcePruning(); }); });
    // While the history is still being read, takeRest runs these final steps instead.
    if (m_complete) {
        completeConfiguration();
    }
}

void DeckCacheManager::takeRest(HistoryReader::Rest loaded)
{
    // On failure the deck keeps only the newest clips and m_complete stays false, so retention,
    // demo removal and the media sweep never run and loadingFinished is not emitted.
    if (!loaded.items) {
        qCWarning(lcStore) << "the older clips could not be read; the deck holds the newest"
                           << m_items.size();
        m_knownIds.clear();
        m_addedWhileLoading.clear();
        m_boardsDeletedWhileLoading.clear();
        return;
    }
    DeckItemList older;
    older.reserve(loaded.items->size());
    DeckItemList superseded;
    DeckItemList changed;
    bool boardsCleared = false;
    for (DeckItemPtr& item : *loaded.items) {
        // Clips the deck holds already, or held and deleted meanwhile.
        if (m_knownIds.contains(item->id())) {
            loaded.byContentKey.remove(item->contentKey(), item.get());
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
        // m_byHash holds only the deck's clips here, so a match is a copy made during the load;
        // with several, the last one found wins.
        for (const DeckItem* candidate : m_byHash.values(item->contentKey())) {
            if (m_addedWhileLoading.contains(candidate->id())) {
                copy = m_items.at(indexOf(candidate));
            }
        }
        if (copy) {
            // The copy gains the older clip's pin and board unless it has its own; the older
            // record is dropped, and so are its files except those the copy names too.
            if (item->isPinned() && !copy->isPinned()) {
                copy->setIsPinned(true);
            }
            if (item->pinboardID() && !copy->pinboardID()) {
                copy->setPinboardID(item->pinboardID());
            }
            loaded.byContentKey.remove(item->contentKey(), item.get());
            discardFiles(*item, copy.get());
            superseded.append(item);
            // Several older clips can map to one copy, which is then written once.
            if (!changed.contains(copy)) {
                changed.append(copy);
            }
            continue;
        }
        older.append(std::move(item));
    }
    // Frees the skipped clips; superseded ones stay alive in their own list until removeMany.
    loaded.items.reset();
    // The deck's own clips go into the index built on the other thread, which then serves the deck.
    for (const DeckItemPtr& item : std::as_const(m_items)) {
        loaded.byContentKey.insert(item->contentKey(), item.get());
    }
    m_byHash = std::move(loaded.byContentKey);
    m_items.append(std::move(older));
    // With the merge done the load's bookkeeping is dropped and the deck counts as complete, which
    // lets pruning and sweeping run.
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
    // Nothing is saved when the merge changed no record.
    if (!superseded.isEmpty() || !changed.isEmpty() || boardsCleared) {
        save();
    }
    // Views hear of the appended clips before the removals; completeConfiguration then prunes with
    // the whole history present.
    Q_EMIT itemsAppended();
    if (!superseded.isEmpty()) {
        Q_EMIT itemsDeleted();
    }
    completeConfiguration();
}

void DeckCacheManager::completeConfiguration()
{
    // Demo and expired clips go first, so the statistics are seeded only from what remains.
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
        // A demo clip needs both its content key and its hash to start with demo_; an empty list
        // makes deleteItems return at once.
        if (item->contentKey().startsWith("demo_") &&
            item->contentHash().startsWith(QLatin1String("demo_"))) {
            demo.append(item);
        }
    }
    deleteItems(demo);
}

void DeckCacheManager::rebuildIndex()
{
    // The raw pointers stay valid while m_items holds the owning ones; one key may map to several
    // clips.
    m_byHash.clear();
    m_byHash.reserve(m_items.size());
    for (const DeckItemPtr& item : std::as_const(m_items)) {
        m_byHash.insert(item->contentKey(), item.get());
    }
}

qsizetype DeckCacheManager::indexOf(const DeckItem* item) const
{
    // Linear search by identity, not by id; -1 when the pointer is not in the deck.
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
    // For two clips with this key at rows 5 and 2, the loop keeps 2, the newer; a candidate not
    // found in the deck is passed over.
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
    // saveStateChanged fires only when the outcome flips between success and failure.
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
    // Without a context nothing is saved and the last known outcome is returned.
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
    // Files named by both clips stay: if the kept clip names the same payload but another
    // thumbnail, only this clip's thumbnail is deleted.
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
    // Each copy counts in the statistics, a repeat of a clip already in the deck too.
    m_statistics.recordNewCopy(*item);

    const DeckItemPtr existing = itemWithContentKey(item->contentKey());
    if (!existing) {
        // During the load the new id is marked known, so the rest cannot bring it twice, and
        // added, so an older clip with the same content merges into it.
        if (!m_complete) {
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
    // A repeated copy refreshes the clip's time and moves it to the front; its pin is untouched
    // and its board changes only when the copy has one.
    existing->setCreatedAt(Clock::shared().now());
    if (item->pinboardID()) {
        existing->setPinboardID(item->pinboardID());
    }
    const qsizetype from = indexOf(existing.get());
    // At row 0 already, no move is announced.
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
    // Files go before the record; a clip not found in the deck still has its files and record
    // removed.
    for (const QString& name : filesOf(*item)) {
        m_media.deleteFile(name);
    }

    for (qsizetype i = 0; i < m_items.size(); ++i) {
        // Matched by id, so another object for the same clip is removed too.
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
    // A single clip takes the row-level path, announcing one removed row instead of a reset.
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
        // Statistics and file names are taken while the clips are still whole; the files go to
        // deleteFilesInBackground after the save.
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
    // A reset is announced only if some victim was in the deck.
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
        qCWarning(lcStore) << "unreferenced media files are not swept: the deck lacks older clips";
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
    // Without a context the pin changes in memory only and is never stored.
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
    // False, with nothing written, when there is no store or this object is no longer indexed,
    // such as a clip deleted meanwhile.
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
    if (m_context && m_complete) {
        deleteItems(Retention::expired(m_items, m_settings.historyRetention(), Clock::shared().now()));
    }
}

bool DeckCacheManager::useRemadeThumbnail(const QString& payload, const QString& thumbnail)
{
    bool used = false;
    // Each image clip with this payload takes the new thumbnail, and its old thumbnail file is
    // deleted.
    for (const DeckItemPtr& item : std::as_const(m_items)) {
        if (item->payloadFilename() == payload && item->kind() == DeckItemKind::image) {
            m_media.deleteFile(item->thumbnailFilename());
            item->setThumbnailFilename(thumbnail);
            itemDidChange(item);
            used = true;
        }
    }
    // A thumbnail no clip took would belong to nobody, so it is deleted.
    if (!used) {
        m_media.deleteFile(thumbnail);
    }
    return used;
}

DeckItemList DeckCacheManager::filteredItems() const
{
    // Now and the time zone come from the shared clock, so an installed clock decides what counts
    // as today.
    return m_filters.current().apply(m_items, Clock::shared().now(), Clock::shared().timeZone());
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
    // The title is trimmed; without a context the board is returned and announced but never
    // stored.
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
    // An active filter on this board is cleared, so the deck is not left filtered by a board that
    // is gone.
    if (m_filters.activePinboardID() == board->id()) {
        m_filters.setActivePinboardID(std::nullopt);
    }
    if (!m_complete) {
        // During the load the id is kept so takeRest strips it from older clips still arriving.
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
    // The board record goes after its clips were updated; boardsChanged is emitted even without a
    // store.
    if (m_context) {
        m_context->removeBoard(board);
        save();
    }
    Q_EMIT boardsChanged();
}
