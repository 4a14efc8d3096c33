#include "XdgLoginItemService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QStandardPaths>

XdgLoginItemService::XdgLoginItemService(QString autostartFolder, QString executable)
    : m_folder(std::move(autostartFolder))
    , m_executable(std::move(executable))
{
    if (m_folder.isEmpty()) {
        m_folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                   QStringLiteral("/autostart");
    }
    if (m_executable.isEmpty()) {
        m_executable = QCoreApplication::applicationFilePath();
    }
}

QString XdgLoginItemService::entryPath() const
{
    return m_folder + QStringLiteral("/varnok.desktop");
}

LoginItemService::Status XdgLoginItemService::status() const
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly)) {
        return Status::NotRegistered;
    }
    const QByteArray content = file.readAll();
    if (content.contains("\nHidden=true") || content.contains("X-GNOME-Autostart-enabled=false")) {
        return Status::NotRegistered;
    }
    return Status::Enabled;
}

bool XdgLoginItemService::registerItem()
{
    if (!QDir().mkpath(m_folder)) {
        return false;
    }
    // Exec quoting of the desktop entry format: the path in double quotes, with \ " ` $ escaped.
    QString quoted = m_executable;
    for (const char* special : {"\\", "\"", "`", "$"}) {
        quoted.replace(QLatin1String(special), QStringLiteral("\\") + QLatin1String(special));
    }
    const QString content = QStringLiteral("[Desktop Entry]\n"
                                           "Type=Application\n"
                                           "Name=varnok\n"
                                           "Comment=Clipboard history\n"
                                           "Exec=\"%1\"\n"
                                           "Icon=varnok\n"
                                           "Terminal=false\n"
                                           "X-GNOME-Autostart-enabled=true\n")
                                .arg(quoted);
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(content.toUtf8());
    return file.commit();
}

bool XdgLoginItemService::unregisterItem()
{
    return QFile::remove(entryPath());
}
