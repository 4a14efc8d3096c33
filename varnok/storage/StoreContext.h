#pragma once

#include "model/DeckItem.h"

// The clips as the store keeps them. Changes collect in the context and reach the store when save() commits.
class StoreContext {
public:
    virtual ~StoreContext() = default;
    // Every clip, newest first; nothing when the store could not be read.
    virtual std::optional<DeckItemList> fetchAllItemsNewestFirst() = 0;
    virtual void insert(const DeckItemPtr& item) = 0;
    // Marks a stored clip whose attributes changed.
    virtual void update(const DeckItemPtr& item) = 0;
    virtual void remove(const DeckItemPtr& item) = 0;
    virtual bool save() = 0;
};
