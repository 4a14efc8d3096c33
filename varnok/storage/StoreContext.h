#pragma once

#include "model/DeckItem.h"
#include "model/Pinboard.h"

#include <QList>
#include <QSet>
#include <QUuid>

#include <functional>
#include <optional>

// The clips and boards as the store keeps them. Changes collect in the context and reach the store when
// save() commits them together; a failed save keeps them for the next one.
class StoreContext {
public:
    virtual ~StoreContext() = default;
    // Every clip, newest first; nothing when the store could not be read.
    virtual std::optional<DeckItemList> fetchAllItemsNewestFirst() = 0;
    // The newest `limit` clips, newest first.
    virtual std::optional<DeckItemList> fetchNewestItems(qsizetype limit)
    {
        auto items = fetchAllItemsNewestFirst();
        if (items && items->size() > limit) {
            items->resize(limit);
        }
        return items;
    }
    // Reads every clip but those with the given ids, newest first, on whichever thread calls it and without
    // touching this object; empty where the store can only be read through this object. Work that can wait
    // calls `waitForForeground` first.
    using BackgroundRead = std::function<std::optional<DeckItemList>(
        const QSet<QUuid>& skip, const std::function<void()>& waitForForeground)>;
    virtual BackgroundRead backgroundReader() const { return {}; }
    virtual void insert(const DeckItemPtr& item) = 0;
    // Marks a stored clip whose attributes changed.
    virtual void update(const DeckItemPtr& item) = 0;
    virtual void remove(const DeckItemPtr& item) = 0;
    // Removes many clips at once; they are gone from the store once the next save() has returned.
    virtual void removeMany(const DeckItemList& items)
    {
        for (const DeckItemPtr& item : items) {
            remove(item);
        }
    }

    // Every board, oldest first.
    virtual std::optional<QList<PinboardPtr>> fetchAllBoardsOldestFirst() = 0;
    virtual void insertBoard(const PinboardPtr& board) = 0;
    virtual void updateBoard(const PinboardPtr& board) = 0;
    virtual void removeBoard(const PinboardPtr& board) = 0;

    virtual bool save() = 0;
    // Clips added or changed that the file has not taken yet (the last save failed).
    virtual qsizetype unsavedItemCount() const { return 0; }
    // The last save failed because the disk is full.
    virtual bool outOfSpace() const { return false; }
};
