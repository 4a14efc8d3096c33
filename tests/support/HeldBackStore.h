#pragma once

#include "storage/MemoryStoreContext.h"

#include <QSemaphore>

#include <memory>

// A store in memory whose older clips are read only when the test lets them: the deck holds its newest
// clips and waits, as at the start of a long history.
class HeldBackStore : public MemoryStoreContext {
public:
    ~HeldBackStore() override { m_gate->release(1000); }

    BackgroundRead backgroundReader() const override
    {
        // What the store holds now; the deck's thread goes on changing it.
        auto items = const_cast<HeldBackStore*>(this)->fetchAllItemsNewestFirst();
        return [gate = m_gate, items](const QSet<QUuid>& skip, const std::function<void()>&) {
            gate->acquire();
            DeckItemList older = *items;
            older.removeIf([&](const DeckItemPtr& item) { return skip.contains(item->id()); });
            return std::optional(older);
        };
    }
    // Lets the older clips be read.
    void release() { m_gate->release(); }

private:
    std::shared_ptr<QSemaphore> m_gate = std::make_shared<QSemaphore>();
};
