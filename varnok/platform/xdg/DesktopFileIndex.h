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
    };

    // Folders searched in order; the first file with a given id wins (the user's folder comes first).
    explicit DesktopFileIndex(QStringList folders = defaultFolders());

    static QStringList defaultFolders();
    static std::optional<Entry> parse(const QString& path, const QString& id);

    std::optional<Entry> byId(const QString& id) const;
    // WM_CLASS instance and class, as the window manager sees them.
    std::optional<Entry> byWindowClass(const QString& instance, const QString& windowClass) const;
    void rescan();

private:
    QStringList m_folders;
    QHash<QString, Entry> m_byId;            // id as is
    QHash<QString, QString> m_byIdLower;     // lower-cased id -> id
    QHash<QString, QString> m_byLastSegment; // lower-cased last dotted segment -> id
    QHash<QString, QString> m_byWmClass;     // StartupWMClass -> id
};
