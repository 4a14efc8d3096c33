#pragma once

#include "model/DeckItem.h"

#include <QMultiHash>
#include <QObject>

class StoreContext;
class MediaStorageService;

// The one in-memory deck of clips, newest first, and the only way clips enter, move, change their pin or
// leave. Every change is written through to the store at once.
class DeckCacheManager : public QObject {
    Q_OBJECT
public:
    explicit DeckCacheManager(MediaStorageService& media, QObject* parent = nullptr);

    static DeckCacheManager& shared();
    static void setShared(DeckCacheManager* manager);

    const DeckItemList& items() const { return m_items; }
    bool isConfigured() const { return m_context != nullptr; }

    // Attaches the store (not owned; it lives for the rest of the run) and loads the deck from it.
    void configure(StoreContext* context);
    // Inserts a new clip at the front, or moves the clip with the same content there instead.
    void upsertItem(const DeckItemPtr& item);
    void deleteItem(const DeckItemPtr& item);
    void togglePin(const DeckItemPtr& item);
    void enforcePruning();

    // The clip that a front-to-back scan for this content hash would find first.
    DeckItemPtr itemWithContentHash(const QString& contentHash) const;

Q_SIGNALS:
    void itemsReset();
    void itemInserted(int row);
    void itemRemoved(int row);
    void itemMoved(int from, int to);
    void itemChanged(const DeckItemPtr& item);

private:
    void loadInitialL1Cache();
    void removeDemoDataIfPresent();
    void rebuildIndex();
    qsizetype indexOf(const DeckItem* item) const;
    void save();

    MediaStorageService& m_media;
    StoreContext* m_context = nullptr;
    DeckItemList m_items;
    // content hash -> clips with it; usually exactly one
    QMultiHash<QString, DeckItem*> m_byHash;
};
