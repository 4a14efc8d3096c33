#include "MemoryStoreContext.h"

#include <algorithm>

std::optional<DeckItemList> MemoryStoreContext::fetchAllItemsNewestFirst()
{
    DeckItemList items(m_items.cbegin(), m_items.cend());
    std::stable_sort(items.begin(), items.end(), [](const DeckItemPtr& a, const DeckItemPtr& b) {
        return a->createdAt() > b->createdAt();
    });
    return items;
}
