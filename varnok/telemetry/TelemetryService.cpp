#include "TelemetryService.h"

TelemetryService& TelemetryService::shared()
{
    static TelemetryService service;
    return service;
}

void TelemetryService::recordError(const QString& message, const QString& context)
{
    Q_EMIT errorRecorded(message, context);
}
