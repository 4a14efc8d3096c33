#pragma once

#include "model/DeckItem.h"

#include <QColor>
#include <QDateTime>
#include <QMap>
#include <QObject>

#include <optional>

class UserDefaults;

struct TopAppStat {
    QString appName;
    qint64 count = 0;
    double percentage = 0;
};

struct AppShare {
    QString name;
    qint64 count = 0;
    double percentage = 0;
    QColor color;
};

struct TimeSlotStat {
    QString dayName;
    QString hourRange;
    qint64 count = 0;
};

namespace StatisticsKeys {
inline const QString firstLaunchDate = QStringLiteral("varnok.stats.firstLaunchDate");
inline const QString totalCopiesCount = QStringLiteral("varnok.stats.totalCopiesCount");
inline const QString totalPastesCount = QStringLiteral("varnok.stats.totalPastesCount");
inline const QString recordPayloadBytes = QStringLiteral("varnok.stats.recordPayloadBytes");
inline const QString recordPayloadTitle = QStringLiteral("varnok.stats.recordPayloadTitle");
inline const QString recordPayloadDate = QStringLiteral("varnok.stats.recordPayloadDate");
// The record's clip and kind: its title is the clip's own text only while that clip is in the history, and
// that text never goes into the settings file.
inline const QString recordPayloadClipID = QStringLiteral("varnok.stats.recordPayloadClipID");
inline const QString recordPayloadKind = QStringLiteral("varnok.stats.recordPayloadKind");
inline const QString appCounts = QStringLiteral("varnok.stats.appCounts");
inline const QString hourlyDistribution = QStringLiteral("varnok.stats.hourlyDistribution");
} // namespace StatisticsKeys

// Local usage figures, kept in the user defaults and never sent anywhere. They only grow: deleting or
// pruning clips does not lower them.
class AppStatisticsManager : public QObject {
    Q_OBJECT
public:
    static inline const QString defaultRecordTitle = QStringLiteral("Clipboard Payload");

    explicit AppStatisticsManager(UserDefaults& defaults, QObject* parent = nullptr);

    QDateTime firstLaunchDate() const { return m_firstLaunchDate; }
    qint64 totalCopiesCount() const { return m_totalCopiesCount; }
    qint64 totalPastesCount() const { return m_totalPastesCount; }
    qint64 recordPayloadBytes() const { return m_recordPayloadBytes; }
    // The record clip's first characters while it is in the history, else its kind ("Text Attachment").
    QString recordPayloadTitle() const
    {
        return m_recordClipTitle.isEmpty() ? m_recordPayloadTitle : m_recordClipTitle;
    }
    std::optional<QDateTime> recordPayloadDate() const { return m_recordPayloadDate; }
    QMap<QString, qint64> appCounts() const { return m_appCounts; }
    QMap<QString, qint64> hourlyDistribution() const { return m_hourlyDistribution; }

    void recordNewCopy(const DeckItem& item);
    void recordNewPaste();
    void seedFromExistingDatabase(const DeckItemList& items);

    // Weekday (1 = Sunday … 7 = Saturday), "_", hour, in the clock's time zone.
    static QString keyForDate(const QDateTime& time);
    int daysOnDuty() const;
    QString recordPayloadFormatted() const;
    // A clip was deleted: when it is the one the record names, the record is titled by its kind from now on
    // (it keeps its size and date).
    void clipDeleted(const DeckItem& item);
    std::optional<TopAppStat> topApplication() const;
    QList<AppShare> topAppsBreakdown() const;
    std::optional<TimeSlotStat> peakTimeSlot() const;
    std::optional<TimeSlotStat> quietestTimeSlot() const;
    static std::optional<TimeSlotStat> timeSlot(const QString& key, qint64 count);

Q_SIGNALS:
    void changed();

private:
    static QString recordTitle(const DeckItem& item);
    static QString kindTitle(const QString& kindRaw);
    void setRecord(const DeckItem& item);
    void write(const QString& key, const QVariant& value);
    static QVariantMap toVariant(const QMap<QString, qint64>& map);
    static QMap<QString, qint64> fromVariant(const QVariant& value);

    UserDefaults& m_defaults;
    QDateTime m_firstLaunchDate;
    qint64 m_totalCopiesCount = 0;
    qint64 m_totalPastesCount = 0;
    qint64 m_recordPayloadBytes = 0;
    QString m_recordPayloadTitle = defaultRecordTitle; // as stored: never a clip's text
    QString m_recordClipTitle;                         // in memory only, while the clip is there
    QUuid m_recordClipID;
    std::optional<QDateTime> m_recordPayloadDate;
    QMap<QString, qint64> m_appCounts;
    QMap<QString, qint64> m_hourlyDistribution;
};
