#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

// The installed .desktop files: application identities, names and icons.
class DesktopFileIndex {
public:
    struct Entry {
        QString id;   // desktop-file id, e.g. "org.gnome.Terminal"
        QString name; // display name
        QString icon;
        QString startupWmClass;
        QString path;
        bool noDisplay = false; // kept out of the desktop's application menus
    };

    // Folders searched in order; the first file with a given id wins (the user's folder comes first).
    explicit DesktopFileIndex(QStringList folders = defaultFolders());

    static QStringList defaultFolders();
    static std::optional<Entry> parse(const QString& path, const QString& id);

    std::optional<Entry> byId(const QString& id) const;
    // WM_CLASS instance and class, as the window manager sees them.
    std::optional<Entry> byWindowClass(const QString& instance, const QString& windowClass) const;
    // A window's application: by the id the window names (a GTK application id, a Wayland app_id), else by
    // its window class. When nothing matches, the folders are read again (an application installed while
    // we run), at most once a minute.
    std::optional<Entry> forWindow(const QString& id, const QString& instance, const QString& windowClass);
    void rescan();

private:
    QStringList m_folders;
    QHash<QString, Entry> m_byId;            // id as is
    QHash<QString, QString> m_byIdLower;     // lower-cased id -> id
    QHash<QString, QString> m_byLastSegment; // lower-cased last dotted segment -> id
    QHash<QString, QString> m_byWmClass;     // StartupWMClass -> id
    qint64 m_lastRescan = 0;                 // by forWindow, in seconds since the epoch
};
