#pragma once

#include <QDateTime>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

// Persistent key-value preferences in an INI file (~/.config/varnok/varnok.conf for the running application).
// set() reaches the file before it returns; setSoon() on the next turn of the event loop.
class UserDefaults {
public:
    explicit UserDefaults(const QString& path);

    // The user's settings file: ~/.config/varnok/varnok.conf.
    static QString defaultPath();

    bool contains(const QString& key) const;
    QVariant object(const QString& key) const;
    void set(const QString& key, const QVariant& value);
    // For values written on hot paths (usage counters): kept in memory at once, written to the file on the
    // next turn of the event loop, the way platform user defaults persist.
    void setSoon(const QString& key, const QVariant& value);
    void remove(const QString& key);

    bool boolForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;
    QStringList stringArrayForKey(const QString& key) const;
    std::optional<QDateTime> dateForKey(const QString& key) const;

    QString path() const { return m_settings.fileName(); }

private:
    mutable QSettings m_settings;
};
