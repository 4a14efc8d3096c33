#pragma once

#include "DeckFilters.h"
#include "model/DeckItem.h"
#include "model/Pinboard.h"
#include "storage/HistoryReader.h"
#include "storage/MediaStorageService.h"
#include "storage/StoreContext.h"

#include <QHash>
#include <QMultiHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class AppStatisticsManager;
class MediaStorageService;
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

    // Attaches the store (not owned; it lives for the rest of the run) and fills the deck from it: all of it
    // at once, or, given the start-up's `history` reader, its newest clips at once and the rest when the
    // reader hands it over (itemsAppended). Meanwhile the deck works as usual over what it holds, and
    // merges what changed into the rest when it joins.
    void configure(StoreContext* context, HistoryReader* history = nullptr);
    // Whether the deck holds the whole history: counts, searches and retention are exact only then.
    bool isComplete() const { return m_complete; }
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
    // Saves what is pending now rather than at the next retry; whether everything reached the store.
    bool saveNow();
    // Clips the store has not taken yet, because saving failed (a full disk, the store held elsewhere).
    qsizetype unsavedClipCount() const;
    // The last save failed because the disk is full.
    bool savingBlockedBySpace() const;
    // Removes, in the background, the media files that no clip refers to and that are older than
    // `notAfter` (files written later may belong to a save still in flight).
    // Files that `namedElsewhere` names (the backups) are kept too. Only a deck that holds the whole history
    // can tell which files are nobody's: before that, nothing is swept.
    void sweepUnreferencedMedia(const QDateTime& notAfter,
                                MediaStorageService::NamedElsewhere namedElsewhere = {});

    // Boards.
    QList<PinboardPtr> boards() const;
    PinboardPtr createBoard(const QString& title, const QString& emoji = Pinboard::defaultEmoji,
                            const QString& badgeColorHex = Pinboard::defaultBadgeColorHex);
    void putOnBoard(const DeckItemPtr& item, const PinboardPtr& board);
    void takeOffBoard(const DeckItemPtr& item);
    void deleteBoard(const PinboardPtr& board);

    // The drawer's filters; a board that is deleted leaves them.
    DeckFilters& filters() { return m_filters; }
    const DeckFilters& filters() const { return m_filters; }
    // The deck as the filters narrow it, newest first; computed at each call.
    DeckItemList filteredItems() const;
    QStringList availableSourceApps() const;

    // A thumbnail made again for the picture `payload` (by the card images' cache): the picture's clips
    // name it from now on, their old one deleted. The file is deleted when no clip takes it; false then.
    bool useRemadeThumbnail(const QString& payload, const QString& thumbnail);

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

private:
    // Joins the rest of the history to the deck, then does what waited for the whole of it.
    void takeRest(HistoryReader::Rest loaded);
    void completeConfiguration();
    void removeDemoDataIfPresent();
    void rebuildIndex();
    qsizetype indexOf(const DeckItem* item) const;
    DeckItemPtr itemWithContentKey(const QByteArray& key) const;
    void save();
    // Deletes the files of a clip that was not kept, except those it shares with `kept`.
    void discardFiles(const DeckItem& item, const DeckItem* kept);

    void setItemBoard(const DeckItemPtr& item, const std::optional<QUuid>& board);

    MediaStorageService& m_media;
    AppSettings& m_settings;
    AppStatisticsManager& m_statistics;
    StoreContext* m_context = nullptr;
    DeckFilters m_filters;
    QTimer* m_saveRetry = nullptr;
    bool m_lastSaveSucceeded = true;
    DeckItemList m_items;
    bool m_complete = true;
    // While the rest is read: the ids of every clip the deck held meanwhile, of the clips it gained, and
    // the boards deleted.
    QSet<QUuid> m_knownIds;
    QSet<QUuid> m_addedWhileLoading;
    QSet<QUuid> m_boardsDeletedWhileLoading;
    // content key -> clips with it; usually exactly one. The keys point into the clips, which leave the
    // table before they leave the deck.
    QMultiHash<QByteArray, DeckItem*> m_byHash;
};
