// SPDX-License-Identifier: GPL-3.0-or-later
#include "HistoryReader.h"

#include "SqliteStore.h"
#include "core/Logging.h"

#include <QFutureWatcher>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
QSet<QUuid> idsOf(const DeckItemList& items)
{
    QSet<QUuid> ids;
    ids.reserve(items.size());
    for (const DeckItemPtr& item : items) {
        ids.insert(item->id());
    }
    return ids;
}
} // namespace

HistoryReader::HistoryReader(QObject* parent)
    : QObject(parent)
{
    // One thread, kept for this work: the check, then the reading, which lowers its priority for good.
    m_thread.setMaxThreadCount(1);
}

HistoryReader::~HistoryReader()
{
    *m_dropped = true;
    m_foreground->setBusy(false);
    m_thread.waitForDone();
}

void HistoryReader::checkAhead(const QString& storePath)
{
    *m_dropped = false;
    m_checkAhead = QtConcurrent::run(&m_thread, [storePath] { return SqliteStore::passesCheck(storePath); });
    // The newest page at the thread's own priority: the deck waits for it. Not so the rest.
    m_pageAhead = m_checkAhead->then(&m_thread, [storePath](bool passed) -> std::optional<DeckItemList> {
        return passed ? SqliteStore::readNewestItems(storePath, firstPageSize) : std::nullopt;
    });
    m_restAhead = m_pageAhead->then(&m_thread, [storePath, gate = m_foreground, dropped = m_dropped](
                                                   QFuture<std::optional<DeckItemList>> page) {
        const std::optional<DeckItemList> newest = page.result();
        if (!newest || *dropped) {
            return Rest{};
        }
        if (newest->size() < firstPageSize) {
            return Rest{DeckItemList{}, {}};
        }
        ThreadPriority::yieldToForeground();
        return indexed(SqliteStore::readAllItems(storePath, idsOf(*newest), SqliteStore::splitReadAbove,
                                                 [gate] { gate->wait(); }));
    });
}

bool HistoryReader::takeCheckAhead()
{
    if (!m_checkAhead) {
        return false;
    }
    const bool passed = m_checkAhead->result();
    m_checkAhead.reset();
    return passed;
}

void HistoryReader::dropReadAhead()
{
    *m_dropped = true;
    m_checkAhead.reset();
    m_pageAhead.reset();
    m_restAhead.reset();
}

DeckItemList HistoryReader::start(StoreContext& context, RestReceiver takeRest)
{
    m_context = &context;
    m_takeRest = std::move(takeRest);
    std::optional<DeckItemList> page;
    if (m_pageAhead) {
        page = m_pageAhead->result();
    }
    std::optional<QFuture<Rest>> rest;
    if (page) {
        rest = std::exchange(m_restAhead, std::nullopt);
    } else if (const StoreContext::BackgroundRead reader = context.backgroundReader()) {
        page = context.fetchNewestItems(firstPageSize).value_or(DeckItemList{});
        if (page->size() >= firstPageSize) {
            // A hundred thousand clips take most of a second.
            rest = QtConcurrent::run(&m_thread, [reader, skip = idsOf(*page), gate = m_foreground] {
                ThreadPriority::yieldToForeground();
                return indexed(reader(skip, [gate] { gate->wait(); }));
            });
        }
    } else {
        page = context.fetchAllItemsNewestFirst().value_or(DeckItemList{});
    }
    // What was read ahead and not taken (a short history's empty rest) is of no further use.
    m_checkAhead.reset();
    m_pageAhead.reset();
    m_restAhead.reset();
    if (!rest || page->size() < firstPageSize) {
        m_complete = true;
        return *page;
    }
    m_rest = new QFutureWatcher<Rest>(this);
    connect(m_rest, &QFutureWatcherBase::finished, this, [this] {
        if (m_rest) {
            handOver(m_rest->future().takeResult());
        }
    });
    m_rest->setFuture(*rest);
    return *page;
}

HistoryReader::Rest HistoryReader::indexed(std::optional<DeckItemList> items)
{
    Rest rest;
    rest.items = std::move(items);
    if (rest.items) {
        rest.byContentKey.reserve(rest.items->size());
        for (const DeckItemPtr& item : std::as_const(*rest.items)) {
            rest.byContentKey.insert(item->contentKey(), item.get());
        }
    }
    return rest;
}

void HistoryReader::finish()
{
    if (m_rest) {
        // Waiting here, the main thread is busy with nothing else: the reading need not leave it the cores.
        m_foreground->setBusy(false);
        m_rest->waitForFinished();
        handOver(m_rest->future().takeResult());
    }
}

void HistoryReader::handOver(Rest rest)
{
    m_rest->deleteLater();
    m_rest = nullptr;
    if (!rest.items) {
        // The other connection could not read the store; the store's own reads it as it always did. The
        // clips handed over already come again: whoever takes the rest skips what it holds.
        qCWarning(lcStore) << "the older clips are read on the main thread";
        rest = indexed(m_context->fetchAllItemsNewestFirst());
    }
    m_complete = true;
    if (m_takeRest) {
        std::exchange(m_takeRest, {})(std::move(rest));
    }
    for (auto& [receiver, action] : std::exchange(m_waiting, {})) {
        if (receiver) {
            action();
        }
    }
    Q_EMIT completed();
#ifdef __GLIBC__
    // The reading thread's buffers are free again: give their pages back.
    malloc_trim(0);
#endif
}

void HistoryReader::whenComplete(QObject* receiver, std::function<void()> action)
{
    if (m_complete) {
        action();
    } else {
        m_waiting.append({receiver, std::move(action)});
    }
}
