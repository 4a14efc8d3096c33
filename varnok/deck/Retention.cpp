// SPDX-License-Identifier: GPL-3.0-or-later
#include "Retention.h"

#include <algorithm>

// Walks the history from its oldest end; the list is newest first, so once one clip is on or after
// the cutoff every newer clip is too, and the loop stops there, never visiting the recent part.
DeckItemList Retention::expired(const DeckItemList& newestFirst, HistoryRetentionPeriod period,
                                const QDateTime& now)
{
    const std::optional<double> interval = HistoryRetentionPeriods::timeInterval(period);
    if (!interval) {
        return {};
    }
    const QDateTime cutoff = now.addMSecs(-qint64(*interval * 1000.0));
    DeckItemList victims;
    for (qsizetype i = newestFirst.size() - 1; i >= 0; --i) {
        const DeckItemPtr& item = newestFirst.at(i);
        if (item->createdAt() >= cutoff) {
            break;
        }
        if (!item->isPinned()) {
            victims.append(item);
        }
    }
    // Victims were gathered oldest first; reversing gives them the same newest-first order as the
    // input.
    std::reverse(victims.begin(), victims.end());
    return victims;
}
