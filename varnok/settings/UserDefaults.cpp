#include "UserDefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The settings name applications and hold statistics of what was copied: only the user may read them. The
// folder is made owner-only, and so is the file before the first write (rewrites keep its permissions).
QString privateFile(const QString& path)
{
    const QFileInfo file(path);
    QDir().mkpath(file.absolutePath());
    ::chmod(QFile::encodeName(file.absolutePath()).constData(), 0700);
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
    }
    ::chmod(native.constData(), 0600);
    return path;
}
} // namespace

UserDefaults::UserDefaults(const QString& path)
    : m_settings(privateFile(path), QSettings::IniFormat)
{
}

QString UserDefaults::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/varnok/varnok.conf");
}

bool UserDefaults::contains(const QString& key) const
{
    return m_settings.contains(key);
}

QVariant UserDefaults::object(const QString& key) const
{
    return m_settings.value(key);
}

void UserDefaults::set(const QString& key, const QVariant& value)
{
    if (!value.isValid() || value.isNull()) {
        remove(key);
        return;
    }
    m_settings.setValue(key, value);
    m_settings.sync();
}

void UserDefaults::setSoon(const QString& key, const QVariant& value)
{
    // QSettings writes pending changes itself once control returns to the event loop.
    m_settings.setValue(key, value);
}

void UserDefaults::remove(const QString& key)
{
    m_settings.remove(key);
    m_settings.sync();
}

bool UserDefaults::boolForKey(const QString& key) const
{
    return m_settings.value(key).toBool();
}

qint64 UserDefaults::integerForKey(const QString& key) const
{
    bool ok = false;
    const qint64 value = m_settings.value(key).toLongLong(&ok);
    return ok ? value : 0;
}

QString UserDefaults::stringForKey(const QString& key) const
{
    const QVariant value = m_settings.value(key);
    return value.canConvert<QString>() ? value.toString() : QString();
}

QStringList UserDefaults::stringArrayForKey(const QString& key) const
{
    // The INI format reads a one-element list back as a plain string.
    return m_settings.value(key).toStringList();
}

std::optional<QDateTime> UserDefaults::dateForKey(const QString& key) const
{
    const QVariant value = m_settings.value(key);
    if (value.typeId() != QMetaType::QDateTime || !value.toDateTime().isValid()) {
        return std::nullopt;
    }
    return value.toDateTime();
}
