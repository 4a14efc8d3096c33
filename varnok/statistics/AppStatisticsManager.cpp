/*
 * Keeps running clipboard statistics: copies, pastes, per-application counts, a weekday-and-hour
 * histogram and the largest clip seen. The constructor loads them from the user defaults, and
 * every change goes back through write, which defers the save and emits changed. recordNewCopy and
 * recordNewPaste feed it live. seedFromExistingDatabase fills figures that are still empty from
 * the stored clips and links the record to its clip again, while clipDeleted unlinks it. The const
 * accessors derive the display figures, taking days and hours in the shared clock's time zone.
 */
#include "AppStatisticsManager.h"

#include "core/Clock.h"
#include "settings/UserDefaults.h"

#include <QLocale>

#include <algorithm>

namespace {

QDateTime inClockZone(const QDateTime& time)
{
    // Histogram keys and the day count all go through this, so they agree on where a day or hour
    // begins.
    return time.toTimeZone(Clock::shared().timeZone());
}
} // namespace

AppStatisticsManager::AppStatisticsManager(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
{
    // The first launch is stored only once; on later starts the stored date is kept.
    if (!m_defaults.dateForKey(StatisticsKeys::firstLaunchDate)) {
        m_defaults.set(StatisticsKeys::firstLaunchDate, Clock::shared().now());
    }
    // value_or covers a stored value that still does not read back as a date.
    m_firstLaunchDate =
        m_defaults.dateForKey(StatisticsKeys::firstLaunchDate).value_or(Clock::shared().now());
    m_totalCopiesCount = m_defaults.integerForKey(StatisticsKeys::totalCopiesCount);
    m_totalPastesCount = m_defaults.integerForKey(StatisticsKeys::totalPastesCount);
    m_recordPayloadBytes = m_defaults.integerForKey(StatisticsKeys::recordPayloadBytes);
    if (m_defaults.contains(StatisticsKeys::recordPayloadTitle)) {
        m_recordPayloadTitle = m_defaults.stringForKey(StatisticsKeys::recordPayloadTitle);
    }
    // An absent or malformed string gives a null QUuid, which means no record clip is linked.
    m_recordClipID = QUuid::fromString(m_defaults.stringForKey(StatisticsKeys::recordPayloadClipID));
    m_recordPayloadDate = m_defaults.dateForKey(StatisticsKeys::recordPayloadDate);
    // Both count maps are persisted as variant maps and converted through fromVariant.
    m_appCounts = fromVariant(m_defaults.object(StatisticsKeys::appCounts));
    m_hourlyDistribution = fromVariant(m_defaults.object(StatisticsKeys::hourlyDistribution));
}

QVariantMap AppStatisticsManager::toVariant(const QMap<QString, qint64>& map)
{
    QVariantMap result;
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        result.insert(it.key(), it.value());
    }
    return result;
}

QMap<QString, qint64> AppStatisticsManager::fromVariant(const QVariant& value)
{
    QMap<QString, qint64> result;
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        // A value that does not convert to a number is read as 0.
        result.insert(it.key(), it.value().toLongLong());
    }
    return result;
}

void AppStatisticsManager::write(const QString& key, const QVariant& value)
{
    // Every copy updates several figures; rewriting the settings file for each would cost milliseconds.
    m_defaults.setSoon(key, value);
    // Each write emits changed, so one copy emits it several times.
    Q_EMIT changed();
}

QString AppStatisticsManager::keyForDate(const QDateTime& time)
{
    const QDateTime local = inClockZone(time);
    // Qt counts Monday as 1 and Sunday as 7; the keys count Sunday as 1.
    const int weekday = local.date().dayOfWeek() % 7 + 1;
    // Worked: a Sunday at 14:xx has dayOfWeek 7, 7 % 7 + 1 = 1, giving "1_14"; a Monday at 9:xx
    // gives "2_9", with the hour unpadded.
    return QStringLiteral("%1_%2").arg(weekday).arg(local.time().hour());
}

void AppStatisticsManager::clipDeleted(const DeckItem& item)
{
    // Only deleting the linked record clip matters; the record's size, date and kind title stay,
    // and only the link and the clip title go.
    if (m_recordClipID.isNull() || item.id() != m_recordClipID) {
        return;
    }
    m_recordClipID = QUuid();
    m_recordClipTitle.clear();
    m_defaults.remove(StatisticsKeys::recordPayloadClipID);
    // remove does not go through write, so changed is emitted here.
    Q_EMIT changed();
}

QString AppStatisticsManager::kindTitle(const QString& kindRaw)
{
    QString kind = kindRaw;
    if (!kind.isEmpty()) {
        // Only the first character is raised: "image" gives "Image Attachment"; an empty kind
        // gives " Attachment".
        kind[0] = kind[0].toUpper();
    }
    return kind + QStringLiteral(" Attachment");
}

QString AppStatisticsManager::recordTitle(const DeckItem& item)
{
    // At most the first 42 characters of the preview, trimmed; a blank preview falls back to the
    // kind title.
    const QString title = DeckItem::prefixOfCharacters(item.previewText(), 42).trimmed();
    return title.isEmpty() ? kindTitle(item.kindRaw()) : title;
}

void AppStatisticsManager::setRecord(const DeckItem& item)
{
    m_recordPayloadBytes = item.payloadSizeBytes();
    m_recordPayloadDate = item.createdAt();
    m_recordPayloadTitle = kindTitle(item.kindRaw());
    // The clip title is kept in memory only; the persisted title is the kind title.
    m_recordClipTitle = recordTitle(item);
    m_recordClipID = item.id();
    write(StatisticsKeys::recordPayloadBytes, m_recordPayloadBytes);
    write(StatisticsKeys::recordPayloadDate, *m_recordPayloadDate);
    write(StatisticsKeys::recordPayloadTitle, m_recordPayloadTitle);
    write(StatisticsKeys::recordPayloadKind, item.kindRaw());
    write(StatisticsKeys::recordPayloadClipID, m_recordClipID.toString(QUuid::WithoutBraces));
}

void AppStatisticsManager::recordNewCopy(const DeckItem& item)
{
    write(StatisticsKeys::totalCopiesCount, ++m_totalCopiesCount);
    // operator[] inserts a zero count for an unseen application before incrementing, so its first
    // copy counts 1.
    ++m_appCounts[item.sourceAppName()];
    write(StatisticsKeys::appCounts, toVariant(m_appCounts));
    ++m_hourlyDistribution[keyForDate(item.createdAt())];
    write(StatisticsKeys::hourlyDistribution, toVariant(m_hourlyDistribution));
    // Strictly larger only: a clip of equal size leaves the record alone. While the record is 0
    // bytes, any clip with a payload becomes the record.
    if (item.payloadSizeBytes() > m_recordPayloadBytes) {
        setRecord(item);
    }
}

void AppStatisticsManager::recordNewPaste()
{
    write(StatisticsKeys::totalPastesCount, ++m_totalPastesCount);
}

void AppStatisticsManager::seedFromExistingDatabase(const DeckItemList& items)
{
    // The record's own clip, when still there, titles it again. A settings file of an earlier version holds
    // the clip's text as the title: its clip is found by size and text, and the text leaves the file.
    const bool legacyTitle = !m_defaults.contains(StatisticsKeys::recordPayloadKind) &&
                             m_recordPayloadTitle != defaultRecordTitle && m_recordPayloadBytes > 0;
    // Neither a linked clip nor a legacy title means there is nothing to look up.
    if (!m_recordClipID.isNull() || legacyTitle) {
        const auto record = std::find_if(items.cbegin(), items.cend(), [&](const DeckItemPtr& item) {
            // Without a linked ID, the match is by size and by the title recomputed now; with one,
            // it is by ID alone.
            return m_recordClipID.isNull() ? item->payloadSizeBytes() == m_recordPayloadBytes &&
                                                 recordTitle(*item) == m_recordPayloadTitle
                                           : item->id() == m_recordClipID;
        });
        if (record != items.cend()) {
            m_recordClipID = (*record)->id();
            m_recordClipTitle = recordTitle(**record);
            // Storing the kind marks the record as converted, so the legacy check fails on later
            // starts.
            if (legacyTitle) {
                m_recordPayloadTitle = kindTitle((*record)->kindRaw());
                write(StatisticsKeys::recordPayloadKind, (*record)->kindRaw());
                write(StatisticsKeys::recordPayloadClipID, m_recordClipID.toString(QUuid::WithoutBraces));
                write(StatisticsKeys::recordPayloadTitle, m_recordPayloadTitle);
            }
        } else {
            // The record's clip is gone: the link is dropped, and a legacy text title is replaced
            // by the default.
            m_recordClipID = QUuid();
            m_defaults.remove(StatisticsKeys::recordPayloadClipID);
            if (legacyTitle) {
                m_recordPayloadTitle = defaultRecordTitle;
                write(StatisticsKeys::recordPayloadTitle, m_recordPayloadTitle);
            }
        }
    }
    // With no clips, the stored figures stay as they are; only the record-link checks above have
    // run.
    if (items.isEmpty()) {
        return;
    }
    const auto oldest =
        std::min_element(items.cbegin(), items.cend(), [](const DeckItemPtr& a, const DeckItemPtr& b) {
            return a->createdAt() < b->createdAt();
        });
    // The first launch moves back to the oldest clip's creation time when that is earlier.
    if ((*oldest)->createdAt() < m_firstLaunchDate) {
        m_firstLaunchDate = (*oldest)->createdAt();
        write(StatisticsKeys::firstLaunchDate, m_firstLaunchDate);
    }
    // The copy total is never lower than the number of stored clips: a stored 10 with 25 clips
    // becomes 25.
    if (m_totalCopiesCount < items.size()) {
        m_totalCopiesCount = items.size();
        write(StatisticsKeys::totalCopiesCount, m_totalCopiesCount);
    }
    // Counts are rebuilt only when empty, so a later seed never adds the same clips twice.
    if (m_appCounts.isEmpty()) {
        for (const DeckItemPtr& item : items) {
            ++m_appCounts[item->sourceAppName()];
        }
        write(StatisticsKeys::appCounts, toVariant(m_appCounts));
    }
    if (m_hourlyDistribution.isEmpty()) {
        for (const DeckItemPtr& item : items) {
            ++m_hourlyDistribution[keyForDate(item->createdAt())];
        }
        write(StatisticsKeys::hourlyDistribution, toVariant(m_hourlyDistribution));
    }
    if (m_recordPayloadBytes == 0) {
        // items is not empty here, so first() exists; the first of equally large clips wins.
        const DeckItemPtr* largest = &items.first();
        for (const DeckItemPtr& item : items) {
            if (item->payloadSizeBytes() > (*largest)->payloadSizeBytes()) {
                largest = &item;
            }
        }
        setRecord(**largest);
    }
}

int AppStatisticsManager::daysOnDuty() const
{
    const QDate first = inClockZone(m_firstLaunchDate).date();
    const QDate today = inClockZone(Clock::shared().now()).date();
    // Both ends count: a first launch today gives 1 and yesterday gives 2; a first date in the
    // future still gives 1.
    return std::max<qint64>(1, first.daysTo(today) + 1);
}

QString AppStatisticsManager::recordPayloadFormatted() const
{
    // File-style sizes count in powers of 1000; nothing at all is written the same way ("0 kB").
    if (m_recordPayloadBytes < 1) {
        return QLocale().toString(0) + QStringLiteral(" kB");
    }
    // Powers of 1000 with one decimal: 1500 bytes gives "1.5 kB".
    return QLocale().formattedDataSize(m_recordPayloadBytes, 1, QLocale::DataSizeSIFormat);
}

std::optional<TopAppStat> AppStatisticsManager::topApplication() const
{
    // max_element compares the counts; among equal counts the first key in map order wins.
    const auto top = std::max_element(m_appCounts.cbegin(), m_appCounts.cend());
    if (top == m_appCounts.cend() || *top <= 0) {
        return std::nullopt;
    }
    // The share is of all copies; the divisor is at least 1, and the result is capped at 100.
    const double percentage =
        std::min(100.0, double(*top) / double(std::max<qint64>(m_totalCopiesCount, 1)) * 100.0);
    return TopAppStat{top.key(), *top, percentage};
}

QList<AppShare> AppStatisticsManager::topAppsBreakdown() const
{
    QList<AppShare> shares;
    if (m_appCounts.isEmpty()) {
        return shares;
    }
    // Percentages are relative to the copy total, not to the sum of the per-application counts.
    const qint64 total = m_totalCopiesCount;
    const double divisor = double(std::max<qint64>(total, 1));
    QList<QPair<QString, qint64>> entries;
    for (auto it = m_appCounts.cbegin(); it != m_appCounts.cend(); ++it) {
        if (it.value() > 0) {
            entries.append({it.key(), it.value()});
        }
    }
    // The stable sort orders by descending count and keeps key order among equal counts.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    static const QStringList colors{QStringLiteral("#0A84FF"), QStringLiteral("#FF9F0A"),
                                    QStringLiteral("#BF5AF2")};
    qint64 shown = 0;
    // At most three named applications, coloured in rank order.
    for (qsizetype i = 0; i < std::min<qsizetype>(3, entries.size()); ++i) {
        shares.append(AppShare{entries[i].first, entries[i].second,
                               double(entries[i].second) / divisor * 100.0, QColor(colors[i])});
        shown += entries[i].second;
    }
    const qint64 rest = total - shown;
    // Worked: a total of 100 with top counts 50, 20 and 10 and a fourth application leaves Others
    // at 20, which is 20%. With three or fewer applications there is no Others entry.
    if (rest >= 1 && entries.size() > 3) {
        QColor gray(Qt::gray);
        gray.setAlphaF(0.4f);
        shares.append(AppShare{QStringLiteral("Others"), rest, double(rest) / divisor * 100.0, gray});
    }
    return shares;
}

std::optional<TimeSlotStat> AppStatisticsManager::timeSlot(const QString& key, qint64 count)
{
    // Keys are "day_hour"; anything else gives no slot.
    const QStringList parts = key.split(u'_');
    if (parts.size() != 2) {
        return std::nullopt;
    }
    bool dayOk = false;
    bool hourOk = false;
    const int day = parts[0].toInt(&dayOk);
    const int hour = parts[1].toInt(&hourOk);
    if (!dayOk || !hourOk) {
        return std::nullopt;
    }
    static const QStringList dayNames{QStringLiteral("Sunday"),   QStringLiteral("Monday"),
                                      QStringLiteral("Tuesday"),  QStringLiteral("Wednesday"),
                                      QStringLiteral("Thursday"), QStringLiteral("Friday"),
                                      QStringLiteral("Saturday")};
    // Days outside 1–7 are named "Day N".
    const QString dayName = day >= 1 && day <= 7 ? dayNames[day - 1] : QStringLiteral("Day %1").arg(day);
    // The double modulo keeps the next hour in 0–23: 23 gives 0, and negative hours wrap as well.
    const int next = ((hour + 1) % 24 + 24) % 24;
    const QString range = QString::asprintf("%02d:00 – %02d:00", hour, next);
    return TimeSlotStat{dayName, range, count};
}

std::optional<TimeSlotStat> AppStatisticsManager::peakTimeSlot() const
{
    std::optional<QPair<QString, qint64>> best;
    for (auto it = m_hourlyDistribution.cbegin(); it != m_hourlyDistribution.cend(); ++it) {
        // Zero counts are skipped, and the strict comparison keeps the first key in map order
        // among ties.
        if (it.value() > 0 && (!best || it.value() > best->second)) {
            best = {it.key(), it.value()};
        }
    }
    return best ? timeSlot(best->first, best->second) : std::nullopt;
}

std::optional<TimeSlotStat> AppStatisticsManager::quietestTimeSlot() const
{
    std::optional<QPair<QString, qint64>> best;
    for (auto it = m_hourlyDistribution.cbegin(); it != m_hourlyDistribution.cend(); ++it) {
        // Same walk for the fewest copies; a slot with a zero count never counts as the quietest.
        if (it.value() > 0 && (!best || it.value() < best->second)) {
            best = {it.key(), it.value()};
        }
    }
    return best ? timeSlot(best->first, best->second) : std::nullopt;
}
