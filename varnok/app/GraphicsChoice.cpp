/*
 * Chooses Qt Quick's software renderer when no usable render device is found or the environment
 * forces software OpenGL. renderDevices() lists candidate device nodes, preferSoftware() weighs
 * them against the environment, and apply() sets the graphics API.
 */
#include "GraphicsChoice.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace GraphicsChoice {

QStringList renderDevices()
{
    QStringList devices;
    const QDir dri(QStringLiteral("/dev/dri"));
    // QDir::System is needed because device nodes are not regular files, so the default filter
    // would skip them.
    for (const QString& name : dri.entryList({QStringLiteral("renderD*")}, QDir::System)) {
        devices << dri.filePath(name);
    }
    // Kept only if it exists and this user can read and write it.
    devices << QStringLiteral("/dev/nvidiactl");
    QStringList usable;
    for (const QString& device : std::as_const(devices)) {
        const QFileInfo info(device);
        if (info.exists() && info.isReadable() && info.isWritable()) {
            usable << device;
        }
    }
    return usable;
}

bool preferSoftware(const QProcessEnvironment& environment, const QStringList& renderDevices)
{
    // Presence alone counts, even with an empty value.
    if (environment.contains(QStringLiteral("QT_QUICK_BACKEND"))) {
        return false;
    }
    const QString forced = environment.value(QStringLiteral("LIBGL_ALWAYS_SOFTWARE"));
    // For example "1" or "yes" force software, while "0", "false", "FALSE" or an empty value fall
    // through to the device check.
    if (!forced.isEmpty() && forced != QLatin1String("0") &&
        forced.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0) {
        return true;
    }
    return renderDevices.isEmpty();
}

void apply()
{
    if (preferSoftware(QProcessEnvironment::systemEnvironment(), renderDevices())) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
}

} // namespace GraphicsChoice
