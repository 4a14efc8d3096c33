#include "DeckFilter.h"

#include <QSet>

#include <limits>

#include <algorithm>

namespace DateFilterOptions {

QString rawValue(DateFilterOption option)
{
    switch (option) {
    case DateFilterOption::any:
        return QStringLiteral("Any");
    case DateFilterOption::today:
        return QStringLiteral("Today");
    case DateFilterOption::yesterday:
        return QStringLiteral("Yesterday");
    case DateFilterOption::last7Days:
        return QStringLiteral("Last 7 Days");
    case DateFilterOption::last30Days:
        break;
    }
    return QStringLiteral("Last 30 Days");
}

std::optional<DateFilterOption> fromRawValue(const QString& raw)
{
    for (DateFilterOption option : allCases) {
        if (rawValue(option) == raw) {
            return option;
        }
    }
    return std::nullopt;
}

} // namespace DateFilterOptions

bool DeckFilter::searchMatches(const DeckItem& item, const QString& text)
{
    return searchMatches(item, QStringMatcher(text, Qt::CaseInsensitive));
}

bool DeckFilter::searchMatches(const DeckItem& item, const QStringMatcher& matcher)
{
    const auto in = [&](const QString& field) { return matcher.indexIn(field) >= 0; };
    if (in(item.previewText()) || in(item.sourceAppName()) || (item.urlTitle() && in(*item.urlTitle())) ||
        (item.urlDomain() && in(*item.urlDomain()))) {
        return true;
    }
    // The full text matters only where it is longer than the preview, which is its beginning.
    const auto& raw = item.rawText();
    return raw && raw->size() != item.previewText().size() && in(*raw);
}

DeckItemList DeckFilter::apply(const DeckItemList& items, const QDateTime& now, const QTimeZone& zone) const
{
    if (isEmpty()) {
        return items;
    }
    // The calendar bounds of the date filter, computed once.
    QDateTime from;
    QDateTime until;
    if (selectedDateFilter != DateFilterOption::any) {
        const QDateTime local = now.toTimeZone(zone);
        const QDate today = local.date();
        switch (selectedDateFilter) {
        case DateFilterOption::today:
            from = today.startOfDay(zone);
            until = today.addDays(1).startOfDay(zone);
            break;
        case DateFilterOption::yesterday:
            from = today.addDays(-1).startOfDay(zone);
            until = today.startOfDay(zone);
            break;
        case DateFilterOption::last7Days:
        case DateFilterOption::last30Days:
            // Calendar arithmetic: the same time of day, so a daylight-saving change does not move it.
            from = QDateTime(today.addDays(selectedDateFilter == DateFilterOption::last7Days ? -7 : -30),
                             local.time(), zone);
            break;
        case DateFilterOption::any:
            break;
        }
    }
    const qint64 fromMsecs = from.isValid() ? from.toMSecsSinceEpoch() : 0;
    const qint64 untilMsecs =
        until.isValid() ? until.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    // One matcher for the whole pass: its skip table is built once.
    const QStringMatcher matcher(searchText, Qt::CaseInsensitive);
    DeckItemList result;
    for (const DeckItemPtr& item : items) {
        if (!searchText.isEmpty() && !searchMatches(*item, matcher)) {
            continue;
        }
        if (selectedKind && item->kind() != *selectedKind) {
            continue;
        }
        if (selectedSourceApp && item->sourceAppName() != *selectedSourceApp) {
            continue;
        }
        if (selectedDateFilter != DateFilterOption::any) {
            if (!from.isValid() || item->createdAtMsecs() < fromMsecs ||
                item->createdAtMsecs() >= untilMsecs) {
                continue;
            }
        }
        if (showPinnedOnly && !item->isPinned()) {
            continue;
        }
        if (activePinboardID && item->pinboardID() != activePinboardID) {
            continue;
        }
        result.append(item);
    }
    return result;
}

QStringList DeckFilter::availableSourceApps(const DeckItemList& items)
{
    QSet<QString> names;
    for (const DeckItemPtr& item : items) {
        names.insert(item->sourceAppName());
    }
    QStringList sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.normalized(QString::NormalizationForm_C) < b.normalized(QString::NormalizationForm_C);
    });
    return sorted;
}
