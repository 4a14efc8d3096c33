#include "DeckCacheManager.h"

#include "MemoryPressureSource.h"
#include "app/NotificationCenter.h"
#include "app/Notifications.h"
#include "model/Clock.h"
#include "settings/AppSettings.h"
#include "statistics/AppStatisticsManager.h"
#include "storage/MediaStorageService.h"
#include "storage/StoreContext.h"

#include <QPointer>
#include <QTimer>

namespace {
DeckCacheManager* sharedInstance = nullptr;
}

DeckCacheManager::DeckCacheManager(MediaStorageService& media, AppSettings& settings,
                                   AppStatisticsManager& statistics, QObject* parent)
    : QObject(parent)
    , m_media(media)
    , m_settings(settings)
    , m_statistics(statistics)
{
}

DeckCacheManager::~DeckCacheManager() = default;

DeckCacheManager& DeckCacheManager::shared()
{
    if (!sharedInstance) {
        // Nobody installed one: a default instance that lives for the rest of the run.
        static DeckCacheManager fallback(MediaStorageService::shared(), AppSettings::shared(),
                                         AppStatisticsManager::shared());
        sharedInstance = &fallback;
    }
    return *sharedInstance;
}

void DeckCacheManager::setShared(DeckCacheManager* manager)
{
    sharedInstance = manager;
}

void DeckCacheManager::configure(StoreContext* context)
{
    m_context = context;
    loadInitialL1Cache();
    removeDemoDataIfPresent();
    enforcePruning();
    AppStatisticsManager::shared().seedFromExistingDatabase(m_items);
    NotificationCenter::shared().addObserver(
        Notifications::varnokHistoryRetentionChanged, this,
        [this](const QVariant&) { QTimer::singleShot(0, this, [this] { enforcePruning(); }); });
}

void DeckCacheManager::loadInitialL1Cache()
{
    if (!m_context) {
        return;
    }
    m_items = m_context->fetchAllItemsNewestFirst().value_or(DeckItemList{});
    rebuildIndex();
    Q_EMIT itemsReset();
}

void DeckCacheManager::removeDemoDataIfPresent()
{
    if (!m_context) {
        return;
    }
    DeckItemList demo;
    for (const DeckItemPtr& item : std::as_const(m_items)) {
        if (item->contentHash().startsWith(QLatin1String("demo_"))) {
            demo.append(item);
        }
    }
    for (const DeckItemPtr& item : std::as_const(demo)) {
        deleteItem(item);
    }
}

void DeckCacheManager::rebuildIndex()
{
    m_byHash.clear();
    m_byHash.reserve(m_items.size());
    for (const DeckItemPtr& item : std::as_const(m_items)) {
        m_byHash.insert(item->contentHash(), item.get());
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
    const auto candidates = m_byHash.values(contentHash);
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
    // A failed save keeps the change in memory; the next successful save writes it.
    m_context->save();
}

void DeckCacheManager::upsertItem(const DeckItemPtr& item)
{
    if (!m_context || !item) {
        return;
    }
    m_statistics.recordNewCopy(*item);

    const DeckItemPtr existing = itemWithContentHash(item->contentHash());
    if (!existing) {
        m_context->insert(item);
        m_items.prepend(item);
        m_byHash.insert(item->contentHash(), item.get());
        Q_EMIT itemInserted(0);
        save();
        enforcePruning();
        return;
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

void DeckCacheManager::deleteItem(const DeckItemPtr& item)
{
    if (!m_context || !item) {
        return;
    }
    m_media.deleteFile(item->payloadFilename());
    m_media.deleteFile(item->thumbnailFilename());
    m_media.deleteFile(item->urlHeroImageFilename());

    for (qsizetype i = 0; i < m_items.size(); ++i) {
        if (m_items.at(i)->id() == item->id()) {
            const DeckItemPtr removed = m_items.takeAt(i);
            m_byHash.remove(removed->contentHash(), removed.get());
            Q_EMIT itemRemoved(int(i));
            break;
        }
    }
    m_context->remove(item);
    save();
}

void DeckCacheManager::togglePin(const DeckItemPtr& item)
{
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

void DeckCacheManager::enforcePruning()
{
    if (!m_context) {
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
            victims.prepend(item);
        }
    }
    for (const DeckItemPtr& victim : std::as_const(victims)) {
        deleteItem(victim);
    }
}

void DeckCacheManager::purgeTransientMemory() {}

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

void DeckCacheManager::putOnBoard(const DeckItemPtr& item, const PinboardPtr& board)
{
    setItemBoard(item, board->id());
}

void DeckCacheManager::takeOffBoard(const DeckItemPtr& item)
{
    setItemBoard(item, std::nullopt);
}

void DeckCacheManager::deleteBoard(const PinboardPtr& board)
{
    if (m_activePinboardID == board->id()) {
        setActivePinboardID(std::nullopt);
    }
    for (const DeckItemPtr& item : std::as_const(m_items)) {
        if (item->pinboardID() == board->id()) {
            item->setPinboardID(std::nullopt);
            Q_EMIT itemChanged(item);
            if (m_context) {
                m_context->update(item);
            }
        }
    }
    if (m_context) {
        m_context->removeBoard(board);
        save();
    }
    Q_EMIT boardsChanged();
}

void DeckCacheManager::setActivePinboardID(const std::optional<QUuid>& id)
{
    if (m_activePinboardID != id) {
        m_activePinboardID = id;
        Q_EMIT activePinboardIDChanged();
    }
}
