/*
 * Keeps this program's XDG autostart entry. The constructor fills in the default folder and
 * executable, then looks for a CMakeCache.txt to tell a run from a build folder. registerItem
 * writes the desktop entry, unregisterItem deletes it, and status reads it back. The Exec line
 * that registerItem writes is the exact text entryStartsThisProgram searches for, so both must go
 * through quotedForExec.
 */
#include "XdgLoginItemService.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    // build/bin/varnok, or build/varnok
    QDir folder = QFileInfo(m_executable).absoluteDir();
    // Checks the executable's own folder, then its parent: build/bin/varnok finds
    // build/CMakeCache.txt on the second pass. A failed cdUp, at the root, ends the search early.
    for (int up = 0; up < 2; ++up) {
        if (QFile::exists(folder.filePath(QStringLiteral("CMakeCache.txt")))) {
            m_buildFolder = folder.absolutePath();
            break;
        }
        if (!folder.cdUp()) {
            break;
        }
    }
}

QString XdgLoginItemService::unavailableReason() const
{
    if (m_buildFolder.isEmpty()) {
        return {};
    }
    return QStringLiteral("Not while varnok runs from its build folder (%1): an installed varnok can open at "
                          "login.")
        .arg(m_buildFolder);
}

QString XdgLoginItemService::quotedForExec(const QString& path)
{
    // Exec quoting of the desktop entry format: the path in double quotes, with \ " ` $ escaped.
    QString quoted = path;
    // The backslash comes first, so the backslashes added for the other three characters are not
    // doubled afterwards; a$b becomes "a\$b".
    for (const char* special : {"\\", "\"", "`", "$"}) {
        quoted.replace(QLatin1String(special), QStringLiteral("\\") + QLatin1String(special));
    }
    return u'"' + quoted + u'"';
}

bool XdgLoginItemService::entryStartsThisProgram() const
{
    QFile file(entryPath());
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    // Matches exactly the Exec line that registerItem writes. The newlines on both sides keep a
    // longer path that contains this one from counting.
    const QByteArray line = "\nExec=" + quotedForExec(m_executable).toUtf8() + '\n';
    return file.readAll().contains(line);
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
    // A missing entry, the freedesktop Hidden key or GNOME's disabled key all count as not
    // registered. An entry with none of these is Enabled, whatever program wrote it.
    if (content.contains("\nHidden=true") || content.contains("X-GNOME-Autostart-enabled=false")) {
        return Status::NotRegistered;
    }
    return Status::Enabled;
}

bool XdgLoginItemService::removeEntryIntoBuildFolder()
{
    // An entry that an earlier run from this build folder wrote: the session would start a build that may
    // be half-made or gone.
    if (m_buildFolder.isEmpty() || !entryStartsThisProgram()) {
        return false;
    }
    // Deletes the entry only on a run from a build folder, and only when its Exec names this same
    // executable. An installed varnok's entry stays.
    return QFile::remove(entryPath());
}

bool XdgLoginItemService::registerItem()
{
    // Refuses from a build folder, and creates the autostart folder when it is missing.
    if (!m_buildFolder.isEmpty() || !QDir().mkpath(m_folder)) {
        return false;
    }
    const QString content = QStringLiteral("[Desktop Entry]\n"
                                           "Type=Application\n"
                                           "Name=varnok\n"
                                           "Comment=Clipboard history\n"
                                           "Exec=%1\n"
                                           "Icon=varnok\n"
                                           "Terminal=false\n"
                                           "X-GNOME-Autostart-enabled=true\n")
                                .arg(quotedForExec(m_executable));
    // QSaveFile writes to a temporary file, and commit replaces the entry in one step, so an
    // interrupted write leaves the old entry. Without commit nothing reaches the entry.
    QSaveFile file(entryPath());
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(content.toUtf8());
    return file.commit();
}

bool XdgLoginItemService::unregisterItem()
{
    // False also when there was no entry to remove.
    return QFile::remove(entryPath());
}
