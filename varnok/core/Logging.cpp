/*
 * Defines varnok's logging categories, each silent below critical until filter rules switch it on,
 * and reads the process's start time from the kernel.
 */
#include "Logging.h"

#include <QFile>

#include <ctime>
#include <unistd.h>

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

qint64 Logging::msSinceProcessStart()
{
    // Field 22 of /proc/self/stat: when the process started, in clock ticks since boot.
    QFile stat(QStringLiteral("/proc/self/stat"));
    timespec now{};
    if (!stat.open(QIODevice::ReadOnly) || clock_gettime(CLOCK_BOOTTIME, &now) != 0) {
        return -1;
    }
    const QByteArray line = stat.readAll();
    // The name in field 2 may hold spaces or parentheses, so parsing starts after the last ')' and
    // its space; the first split field is then field 3, which makes field 22 index 19.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    const qint64 startTicks = fields.value(22 - 3).toLongLong();
    const qint64 ticksPerSecond = sysconf(_SC_CLK_TCK);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000 - startTicks * 1000 / ticksPerSecond;
}
