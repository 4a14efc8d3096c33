/*
 * Turns the statistics engine's figures into the Statistics tab's display strings. It reads the
 * engine afresh on every property read and keeps no figures of its own. The constructor forwards
 * the engine's changed signal, so all properties are re-read together when any figure moves.
 * Counts go through formatNumber and percentages through wholePercent. The time-slot properties
 * share two helpers that give empty strings while the engine has no slot.
 */
#include "StatisticsViewModel.h"

#include "statistics/AppStatisticsManager.h"

#include <QVariantMap>

#include <cmath>
#include <limits>

StatisticsViewModel::StatisticsViewModel(const AppStatisticsManager& statistics, QObject* parent)
    : QObject(parent)
    , m_statistics(statistics)
{
    // Every property notifies on this one signal, so a single engine change refreshes all of them
    // at once.
    connect(&m_statistics, &AppStatisticsManager::changed, this, &StatisticsViewModel::changed);
}

QString StatisticsViewModel::formatNumber(qint64 value, const QLocale& locale)
{
    const QString formatted = locale.toString(value);
    // If the locale yields an empty string, plain digits are used instead.
    return formatted.isEmpty() ? QString::number(value) : formatted;
}

QString StatisticsViewModel::wholePercent(double percentage)
{
    // NaN, infinities and magnitudes beyond the int range are turned away before the conversion,
    // so the cast below only sees values it can hold; 1e300 gives "0".
    if (!std::isfinite(percentage) || std::abs(percentage) > double(std::numeric_limits<int>::max())) {
        return QStringLiteral("0");
    }
    // trunc cuts toward zero: 62.5 gives "62" and -3.7 gives "-3".
    return QString::number(qint64(std::trunc(percentage)));
}

double StatisticsViewModel::segmentWidth(double percentage, double barWidth)
{
    // Worked: 25% of a 200-point bar is 50 - 2 = 48 points, while 1% of it is 2 - 2 = 0, which is
    // raised to the floor of 4.
    return std::max(4.0, percentage / 100 * barWidth - 2);
}

QString StatisticsViewModel::daysOnDuty() const
{
    return QStringLiteral("%1 Days").arg(m_statistics.daysOnDuty());
}

QString StatisticsViewModel::activeSince() const
{
    // The first launch is converted to local time, then shown as month and year in the default
    // locale.
    return QStringLiteral("Active since ") +
           QLocale().toString(m_statistics.firstLaunchDate().toLocalTime().date(),
                              QStringLiteral("MMMM yyyy"));
}

QString StatisticsViewModel::totalCopies() const
{
    return formatNumber(m_statistics.totalCopiesCount());
}

QString StatisticsViewModel::totalPastes() const
{
    return formatNumber(m_statistics.totalPastesCount());
}

QString StatisticsViewModel::topSource() const
{
    const std::optional<TopAppStat> top = m_statistics.topApplication();
    if (!top) {
        return {};
    }
    // For example "Editor • 1,234 clips (62%)", with the count locale-formatted and the percentage
    // truncated.
    return QStringLiteral("%1 • %2 clips (%3%)")
        .arg(top->appName, formatNumber(top->count), wholePercent(top->percentage));
}

QVariantList StatisticsViewModel::shares() const
{
    QVariantList list;
    for (const AppShare& share : m_statistics.topAppsBreakdown()) {
        // Each entry carries the raw percentage for the bar's segment widths and a ready legend
        // text such as "Others 12%".
        list << QVariantMap{{QStringLiteral("color"), share.color},
                            {QStringLiteral("percentage"), share.percentage},
                            {QStringLiteral("text"),
                             QStringLiteral("%1 %2%").arg(share.name, wholePercent(share.percentage))}};
    }
    return list;
}

QString StatisticsViewModel::recordLine() const
{
    const std::optional<QDateTime> date = m_statistics.recordPayloadDate();
    // Without a record date, "All-time" goes in the parentheses.
    const QString when = date ? QLocale().toString(date->toLocalTime().date(), QStringLiteral("d MMM"))
                              : QStringLiteral("All-time");
    return QStringLiteral("%1 (%2)").arg(m_statistics.recordPayloadTitle(), when);
}

QString StatisticsViewModel::recordSize() const
{
    return m_statistics.recordPayloadFormatted();
}

namespace {
// A time slot's day and hours, and its count with what was counted; empty without a slot.
QString slotDetail(const std::optional<TimeSlotStat>& slot)
{
    // For example "Monday, 09:00 – 10:00".
    return slot ? slot->dayName + QStringLiteral(", ") + slot->hourRange : QString();
}
QString slotValue(const std::optional<TimeSlotStat>& slot, const QString& counted)
{
    return slot ? StatisticsViewModel::formatNumber(slot->count) + counted : QString();
}
} // namespace

QString StatisticsViewModel::peakDetail() const
{
    return slotDetail(m_statistics.peakTimeSlot());
}

QString StatisticsViewModel::peakValue() const
{
    return slotValue(m_statistics.peakTimeSlot(), QStringLiteral(" clips copied"));
}

QString StatisticsViewModel::quietDetail() const
{
    return slotDetail(m_statistics.quietestTimeSlot());
}

QString StatisticsViewModel::quietValue() const
{
    return slotValue(m_statistics.quietestTimeSlot(), QStringLiteral(" clips recorded"));
}
