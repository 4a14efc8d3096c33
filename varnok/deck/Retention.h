// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "model/DeckItem.h"
#include "settings/HistoryRetentionPeriod.h"

#include <QDateTime>

// How long clips are kept: what the chosen period removes from a history.
namespace Retention {
// The clips of `newestFirst` older than `period` before `now`, but the pinned ones, newest first; none
// when clips are kept forever. They form the history's tail: only that is looked at, not every clip after
// every copy.
DeckItemList expired(const DeckItemList& newestFirst, HistoryRetentionPeriod period, const QDateTime& now);
} // namespace Retention
