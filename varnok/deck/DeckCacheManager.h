#pragma once

#include "DeckFilter.h"
#include "model/DeckItem.h"
#include "model/Pinboard.h"
#include "storage/MediaStorageService.h"
#include "storage/StoreContext.h"

#include <QFutureWatcher>
#include <QHash>
#include <QImage>
#include <QMultiHash>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QThreadPool>

#include <functional>
#include <list>
#include <memory>
#include <optional>

class AppSettings;
class AppStatisticsManager;
class MediaStorageService;
class MemoryPressureSource;
class QTimer;

// The one in-memory deck of clips, newest first, and the only way clips enter, move, change their pin or
// leave. Every change is written through to the store at once.
class DeckCacheManager : public QObject {
    Q_OBJECT
public:
    DeckCacheManager(MediaStorageService& media, AppSettings& settings, AppStatisticsManager& statistics,
                     QObject* parent = nullptr);
    ~DeckCacheManager() override;

    const DeckItemList& items() const { return m_items; }
    bool isConfigured() const { return m_context != nullptr; }

    // Attaches the store (not owned; it lives for the rest of the run) and loads the deck from it: the
    // newest clips at once, the rest of a longer history on another thread, joining the deck after them
    // (itemsAppended). Meanwhile the deck works as usual over what it holds.
    // `readAhead`, when given, is the store's whole history as it was when it opened, read already.
    void configure(StoreContext* context, std::optional<HistoryRead> readAhead = std::nullopt);
    static constexpr qsizetype firstPageSize = 500;
    // Whether the deck holds the whole history: counts, searches and retention are exact only then.
    bool isComplete() const { return m_complete; }
    // Waits for the rest of the history to join the deck, for a change that must reach every clip.
    void finishLoading();
    // Runs `action` once the deck holds the whole history: now, if it does.
    void whenComplete(QObject* receiver, const std::function<void()>& action);
    // Inserts a new clip at the front, or moves the clip with the same content there instead.
    void upsertItem(const DeckItemPtr& item);
    void deleteItem(const DeckItemPtr& item);
    // Deletes many clips at once: one pass over the deck, one transaction, their files removed in the
    // background.
    void deleteItems(const DeckItemList& items);
    void togglePin(const DeckItemPtr& item);
    // Stores a change made to a clip from outside (its link fields). False when the clip is no longer in
    // the deck, in which case nothing is written.
    bool itemDidChange(const DeckItemPtr& item);
    void enforcePruning();
    // Empties the thumbnail cache.
    void purgeTransientMemory();
    // Saves what is pending now rather than at the next retry; whether everything reached the store.
    bool saveNow();
    // Clips the store has not taken yet, because saving failed (a full disk, the store held elsewhere).
    qsizetype unsavedClipCount() const;
    // The last save failed because the disk is full.
    bool savingBlockedBySpace() const;
    // Removes, in the background, the media files that no clip refers to and that are older than
    // `notAfter` (files written later may belong to a save still in flight).
    // Files that `namedElsewhere` names (the backups) are kept too.
    void sweepUnreferencedMedia(const QDateTime& notAfter,
                                MediaStorageService::NamedElsewhere namedElsewhere = {});

    // Boards.
    QList<PinboardPtr> boards() const;
    PinboardPtr createBoard(const QString& title, const QString& emoji = Pinboard::defaultEmoji,
                            const QString& badgeColorHex = Pinboard::defaultBadgeColorHex);
    void putOnBoard(const DeckItemPtr& item, const PinboardPtr& board);
    void takeOffBoard(const DeckItemPtr& item);
    void deleteBoard(const PinboardPtr& board);
    std::optional<QUuid> activePinboardID() const { return m_filter.activePinboardID; }
    void setActivePinboardID(const std::optional<QUuid>& id);

    // Filters of the drawer; every run starts without any.
    const DeckFilter& filter() const { return m_filter; }
    void setSearchText(const QString& text);
    void setSelectedKind(const std::optional<DeckItemKind>& kind);
    void setSelectedSourceApp(const std::optional<QString>& name);
    void setSelectedDateFilter(DateFilterOption option);
    void setShowPinnedOnly(bool value);
    // The deck as the filters narrow it, newest first; computed at each call.
    DeckItemList filteredItems() const;
    QStringList availableSourceApps() const;

    // Thumbnails for the cards: decoded no larger than 360 px, at most 30 of them or 15 MiB of pixels kept.
    // Any thread (the views decode away from the main thread).
    static constexpr int thumbnailCacheEntries = 30;
    static constexpr qint64 thumbnailCacheCost = 15'728'640;
    std::optional<QImage> image(const std::optional<QString>& filename);
    // A picture clip's card image: its thumbnail only, never the picture itself, which may be of any size.
    // A missing thumbnail is made again in the background from the picture (within the decode budget);
    // the clip then changes and its card asks again. Any thread.
    std::optional<QImage> cardImage(const std::optional<QString>& thumbnail,
                                    const std::optional<QString>& payload);
    int cachedImageCount() const;
    // Where the kernel reports memory pressure (after configure()): its events empty the thumbnail cache.
    MemoryPressureSource* memoryPressureSource() const { return m_memoryPressureSource.get(); }

    // The clip that a front-to-back scan for this content hash would find first.
    DeckItemPtr itemWithContentHash(const QString& contentHash) const;

Q_SIGNALS:
    void itemsReset();
    // Older clips joined the deck after those it held (the rest of the history, read at start-up).
    void itemsAppended();
    // The deck now holds the whole history.
    void loadingFinished();
    void itemInserted(int row);
    void itemRemoved(int row);
    void itemMoved(int from, int to);
    void itemChanged(const DeckItemPtr& item);
    // Many clips changed their attributes at once (none entered, left or moved).
    void itemsChanged();
    // Clips were deleted from the store (by the user, retention or a duplicate's cleanup of files).
    void itemsDeleted();
    void boardsChanged();
    // A save failed after saves that succeeded, or the other way round.
    void saveStateChanged();
    void activePinboardIDChanged();
    void filterChanged();

private:
    void loadInitialL1Cache(std::optional<HistoryRead> readAhead);
    struct Loaded {
        std::optional<DeckItemList> items;
        QMultiHash<QByteArray, DeckItem*> byHash;
    };
    // The clips with the index of their content keys, built on the reading thread.
    static Loaded indexed(std::optional<DeckItemList> items);
    // Joins the rest of the history to the deck, then does what waited for the whole of it.
    void takeLoadedItems(Loaded loaded);
    void completeConfiguration();
    void removeDemoDataIfPresent();
    void rebuildIndex();
    qsizetype indexOf(const DeckItem* item) const;
    DeckItemPtr itemWithContentKey(const QByteArray& key) const;
    void save();
    // Deletes the files of a clip that was not kept, except those it shares with `kept`.
    void discardFiles(const DeckItem& item, const DeckItem* kept);

    void setItemBoard(const DeckItemPtr& item, const std::optional<QUuid>& board);
    // Main thread: makes a thumbnail for the picture `payload` again, once, and gives it to its clips.
    void remakeThumbnail(const QString& payload);

    MediaStorageService& m_media;
    AppSettings& m_settings;
    AppStatisticsManager& m_statistics;
    StoreContext* m_context = nullptr;
    template <typename T> void setFilterField(T DeckFilter::*field, const T& value);

    DeckFilter m_filter;
    struct CachedImage {
        QImage image;
        std::list<QString>::iterator recency;
    };
    mutable QMutex m_l2Lock; // the views' image thread and the main thread share the thumbnails
    QHash<QString, CachedImage> m_l2Cache;
    QSet<QString> m_remadeThumbnails; // pictures whose thumbnail was made again (or could not be)
    std::list<QString> m_l2Recency;   // most recently used first
    qint64 m_l2Cost = 0;
    std::unique_ptr<MemoryPressureSource> m_memoryPressureSource;
    QTimer* m_saveRetry = nullptr;
    bool m_lastSaveSucceeded = true;
    DeckItemList m_items;
    bool m_complete = true;
    bool m_loading = false;
    QFutureWatcher<Loaded>* m_load = nullptr;
    // The reading of the older clips has a thread of its own: on the shared pool it would hold up the work
    // of copies (classification, pictures) for most of a second, on a one-core machine altogether.
    QThreadPool m_loadThread;
    // While the rest is read: the ids of every clip the deck held meanwhile, of the clips it gained, and
    // the boards deleted.
    QSet<QUuid> m_knownIds;
    QSet<QUuid> m_addedWhileLoading;
    QSet<QUuid> m_boardsDeletedWhileLoading;
    // content key -> clips with it; usually exactly one. The keys point into the clips, which leave the
    // table before they leave the deck.
    QMultiHash<QByteArray, DeckItem*> m_byHash;
};
