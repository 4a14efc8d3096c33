/*
 * Converts retention periods to and from their stored names, and to a length in seconds.
 * fromRawValue compares each case in allCases against rawValue, so the two stay inverse only while
 * every name is distinct.
 */
#include "HistoryRetentionPeriod.h"

namespace HistoryRetentionPeriods {

QString rawValue(HistoryRetentionPeriod period)
{
    switch (period) {
    case HistoryRetentionPeriod::day:
        return QStringLiteral("Day");
    case HistoryRetentionPeriod::week:
        return QStringLiteral("Week");
    case HistoryRetentionPeriod::month:
        return QStringLiteral("Month");
    case HistoryRetentionPeriod::year:
        return QStringLiteral("Year");
    case HistoryRetentionPeriod::forever:
        break;
    }
    // forever leaves the switch and takes this shared return.
    return QStringLiteral("Forever");
}

std::optional<HistoryRetentionPeriod> fromRawValue(const QString& raw)
{
    // Matching is exact and case-sensitive: "Day" gives day, but "day" gives nothing.
    for (HistoryRetentionPeriod period : allCases) {
        if (rawValue(period) == raw) {
            return period;
        }
    }
    return std::nullopt;
}

std::optional<double> timeInterval(HistoryRetentionPeriod period)
{
    switch (period) {
    case HistoryRetentionPeriod::day:
        return 86400;
    case HistoryRetentionPeriod::week:
        return 604800;
    case HistoryRetentionPeriod::month:
        // A month counts as 30 days (30 × 86400) and a year as 365 days (365 × 86400); neither
        // follows the calendar.
        return 2592000;
    case HistoryRetentionPeriod::year:
        return 31536000;
    case HistoryRetentionPeriod::forever:
        break;
    }
    return std::nullopt;
}

} // namespace HistoryRetentionPeriods
