/*
 * Declares the five retention periods, from a day to forever. allCases lists them in that order,
 * which is also the order retentionOptions in the settings view model shows them.
 */
#pragma once

#include <QList>
#include <QString>

#include <optional>

enum class HistoryRetentionPeriod { day, week, month, year, forever };

namespace HistoryRetentionPeriods {
// fromRawValue searches only this list, so a case left out of it could never be read back.
inline const QList<HistoryRetentionPeriod> allCases{
    HistoryRetentionPeriod::day, HistoryRetentionPeriod::week, HistoryRetentionPeriod::month,
    HistoryRetentionPeriod::year, HistoryRetentionPeriod::forever};

QString rawValue(HistoryRetentionPeriod period);
std::optional<HistoryRetentionPeriod> fromRawValue(const QString& raw);
// Seconds a clip is kept; nothing for forever.
std::optional<double> timeInterval(HistoryRetentionPeriod period);
} // namespace HistoryRetentionPeriods
