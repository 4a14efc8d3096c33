/*
 * Both fetches copy the shared pointers out of the in-memory hashes and sort the copy by creation
 * time; the stored hashes are never reordered.
 */
#include "MemoryStoreContext.h"

#include <algorithm>

std::optional<DeckItemList> MemoryStoreContext::fetchAllItemsNewestFirst()
{
    DeckItemList items(m_items.cbegin(), m_items.cend());
    // Hash iteration order is arbitrary, so this sort alone sets the order; clips with equal
    // createdAt keep whatever order the copy gave them.
    std::stable_sort(items.begin(), items.end(), [](const DeckItemPtr& a, const DeckItemPtr& b) {
        return a->createdAt() > b->createdAt();
    });
    return items;
}

std::optional<QList<PinboardPtr>> MemoryStoreContext::fetchAllBoardsOldestFirst()
{
    QList<PinboardPtr> boards(m_boards.cbegin(), m_boards.cend());
    std::stable_sort(boards.begin(), boards.end(), [](const PinboardPtr& a, const PinboardPtr& b) {
        return a->createdAt() < b->createdAt();
    });
    return boards;
}
