#pragma once

#include <QLocale>
#include <QObject>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class AppStatisticsManager;

// The Statistics tab's texts, formatted from the statistics engine's figures; it follows the engine live.
class StatisticsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the application with the settings window")

    Q_PROPERTY(QString daysOnDuty READ daysOnDuty NOTIFY changed)
    Q_PROPERTY(QString activeSince READ activeSince NOTIFY changed)
    Q_PROPERTY(QString totalCopies READ totalCopies NOTIFY changed)
    Q_PROPERTY(QString totalPastes READ totalPastes NOTIFY changed)
    // Empty while no application is known ("Scanning sources..." is shown instead).
    Q_PROPERTY(QString topSource READ topSource NOTIFY changed)
    // The share bar: {color, percentage}; the legend: {color, text}.
    Q_PROPERTY(QVariantList shares READ shares NOTIFY changed)
    Q_PROPERTY(QString recordLine READ recordLine NOTIFY changed)
    Q_PROPERTY(QString recordSize READ recordSize NOTIFY changed)
    // Empty when there is no slot yet ("Telemetry warming up..." and "—" are shown instead).
    Q_PROPERTY(QString peakDetail READ peakDetail NOTIFY changed)
    Q_PROPERTY(QString peakValue READ peakValue NOTIFY changed)
    Q_PROPERTY(QString quietDetail READ quietDetail NOTIFY changed)
    Q_PROPERTY(QString quietValue READ quietValue NOTIFY changed)

public:
    explicit StatisticsViewModel(const AppStatisticsManager& statistics, QObject* parent = nullptr);

    // 12345 → "12,345" in an English locale.
    static QString formatNumber(qint64 value, const QLocale& locale = QLocale());
    // The whole number of a percentage, the fraction cut off (62.5 → "62"); "0" for one that is no number.
    static QString wholePercent(double percentage);
    // A share bar segment's width: at least 4 points.
    Q_INVOKABLE static double segmentWidth(double percentage, double barWidth);

    QString daysOnDuty() const;
    QString activeSince() const;
    QString totalCopies() const;
    QString totalPastes() const;
    QString topSource() const;
    QVariantList shares() const;
    QString recordLine() const;
    QString recordSize() const;
    QString peakDetail() const;
    QString peakValue() const;
    QString quietDetail() const;
    QString quietValue() const;

Q_SIGNALS:
    void changed();

private:
    const AppStatisticsManager& m_statistics;
};
