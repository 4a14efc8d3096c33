#include "Logging.h"

Q_LOGGING_CATEGORY(lcApp, "varnok.app", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcCapture, "varnok.capture", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcStore, "varnok.store", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcPaste, "varnok.paste", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcPlatform, "varnok.platform", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcUpdate, "varnok.update", QtCriticalMsg)
Q_LOGGING_CATEGORY(lcNetwork, "varnok.network", QtCriticalMsg)

void Logging::setVerbose()
{
    QLoggingCategory::setFilterRules(QStringLiteral("varnok.*=true"));
}
