// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "StoreContext.h"
#include "core/ThreadPriority.h"
#include "model/DeckItem.h"

#include <QFuture>
#include <QMultiHash>
#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

template <typename T> class QFutureWatcher;

// The reading of the clip history at start-up, from the check of the store file to the last clip. The
// newest clips are read once and are there at once; a longer history follows on a thread of its own, in
// parts, behind what the user is waiting for, and is handed over in one piece. Then what waited for the
// whole history runs, in the order it asked.
class HistoryReader : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype firstPageSize = 500;

    // The clips after the newest page, newest first, with the index of their content keys (built on the
    // reading thread); no clips when the store could not be read.
    struct Rest {
        std::optional<DeckItemList> items;
        QMultiHash<QByteArray, DeckItem*> byContentKey;
    };
    using RestReceiver = std::function<void(Rest)>;

    explicit HistoryReader(QObject* parent = nullptr);
    // Waits for the reading thread.
    ~HistoryReader() override;

    // Before the store opens: checks the file at `storePath` on the reading thread and, when it passes,
    // reads its newest page and then the rest there too (nothing writes to it before it has opened).
    void checkAhead(const QString& storePath);
    // Whether that check passed; waits for it. False when none was made. The answer is given once.
    bool takeCheckAhead();
    // The store that opened is not the file as it was checked (another program wrote meanwhile, it was
    // restored or made anew): what was read ahead is thrown away.
    void dropReadAhead();

    // The store opened: the newest page, read ahead or now from `context`. When the history is longer, the
    // rest is read (ahead already, or through the store's own background reader) and handed to `takeRest`
    // on this thread; a store that cannot be read in the background is read whole here.
    DeckItemList start(StoreContext& context, RestReceiver takeRest);
    // Whether the whole history has been read and handed over.
    bool isComplete() const { return m_complete; }
    // Waits for the rest now and hands it over (for a caller that needs every clip at once).
    void finish();
    // Runs `action` once the whole history has been handed over: now, if it has. Nothing runs for a
    // receiver that is gone.
    void whenComplete(QObject* receiver, std::function<void()> action);

    // The main thread is busy with what the user waits for (the start-up, until the drawer can be shown):
    // the later half of a long history waits until it is not.
    void setForegroundBusy(bool busy) { m_foreground->setBusy(busy); }

Q_SIGNALS:
    // The whole history has been handed over.
    void completed();

private:
    static Rest indexed(std::optional<DeckItemList> items);
    void handOver(Rest rest);

    QThreadPool m_thread;
    std::shared_ptr<ForegroundGate> m_foreground = std::make_shared<ForegroundGate>();
    // The read ahead was thrown away: its thread does not go on to the rest.
    std::shared_ptr<std::atomic_bool> m_dropped = std::make_shared<std::atomic_bool>(false);
    std::optional<QFuture<bool>> m_checkAhead;
    std::optional<QFuture<std::optional<DeckItemList>>> m_pageAhead;
    std::optional<QFuture<Rest>> m_restAhead;
    StoreContext* m_context = nullptr;
    RestReceiver m_takeRest;
    QFutureWatcher<Rest>* m_rest = nullptr;
    bool m_complete = false;
    QList<std::pair<QPointer<QObject>, std::function<void()>>> m_waiting;
};
