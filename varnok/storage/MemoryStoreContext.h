/*
 * Implements StoreContext in memory, keyed by each object's own address. Inserting the same
 * pointer twice keeps one entry. The update calls and save do nothing, and the fetches read
 * straight from the hashes.
 */
#pragma once

#include "StoreContext.h"

#include <QHash>

// A store that lives only as long as the process.
class MemoryStoreContext : public StoreContext {
public:
    std::optional<DeckItemList> fetchAllItemsNewestFirst() override;
    void insert(const DeckItemPtr& item) override { m_items.insert(item.get(), item); }
    // Nothing to write: the hash holds the shared object itself, so any change to it is already
    // what the next fetch returns.
    void update(const DeckItemPtr&) override {}
    void remove(const DeckItemPtr& item) override { m_items.remove(item.get()); }

    std::optional<QList<PinboardPtr>> fetchAllBoardsOldestFirst() override;
    void insertBoard(const PinboardPtr& board) override { m_boards.insert(board.get(), board); }
    void updateBoard(const PinboardPtr&) override {}
    void removeBoard(const PinboardPtr& board) override { m_boards.remove(board.get()); }

    bool save() override { return true; }

    qsizetype count() const { return m_items.size(); }
    bool contains(const DeckItemPtr& item) const { return m_items.contains(item.get()); }

private:
    // Keyed by raw address while the value keeps the object alive, so the key stays valid for as
    // long as the entry exists.
    QHash<const DeckItem*, DeckItemPtr> m_items;
    QHash<const Pinboard*, PinboardPtr> m_boards;
};
