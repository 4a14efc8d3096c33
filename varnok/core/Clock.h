#pragma once

#include <QDateTime>
#include <QTimeZone>

// The one source of "now". Tests install a clock they move by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    virtual QTimeZone timeZone() const { return QTimeZone::systemTimeZone(); }

    static Clock& shared();
    // Installs `clock` (not owned) for the rest of the run; nullptr returns to the system clock.
    static void setShared(Clock* clock);
};

class SystemClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};

class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start, QTimeZone zone = QTimeZone::utc())
        : m_now(std::move(start))
        , m_zone(std::move(zone))
    {
    }
    QDateTime now() const override { return m_now; }
    QTimeZone timeZone() const override { return m_zone; }
    void advance(qint64 seconds) { m_now = m_now.addSecs(seconds); }
    void set(const QDateTime& now) { m_now = now; }

private:
    QDateTime m_now;
    QTimeZone m_zone;
};
