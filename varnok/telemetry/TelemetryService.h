#pragma once

#include <QObject>
#include <QString>

// Anonymous usage signals. Sending is not wired up yet: the service only announces what it would send.
class TelemetryService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    static TelemetryService& shared();

    void recordError(const QString& message, const QString& context);

Q_SIGNALS:
    void errorRecorded(const QString& message, const QString& context);
};
