#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// An installed application as the ignore list shows it.
struct DetectedApp {
    QString name;
    QString bundleID; // the desktop-file id; also the identity in lists
    QString icon;     // icon-theme name or absolute path, as the desktop file gives it
    QString path;     // the desktop file

    bool operator==(const DetectedApp& other) const { return bundleID == other.bundleID; }
};

// Finds the installed applications that handle secrets or are already ignored, and adds chosen ones to the
// ignore list. The lists themselves belong to the settings: the scanner reads and writes them through
// `IgnoreList`.
class InstalledAppScanner {
public:
    struct IgnoreList {
        std::function<QSet<QString>()> read;
        std::function<void(const QSet<QString>&)> write;
    };

    // Hands back the .desktop file the user picked, or nothing when the choice was cancelled.
    using DesktopFileChooser = std::function<std::optional<QString>()>;

    // `sensitive` are the identities always looked for; `folders` are the application folders in order of
    // precedence: the user's first, then the system's.
    InstalledAppScanner(QStringList sensitive, IgnoreList ignoreList, QStringList folders = defaultFolders());

    static QStringList defaultFolders();

    // Sorted by name; an identity installed twice is listed from the first folder.
    QList<DetectedApp> scanSensitiveApps() const;
    // The same with the ignore list given: touches no settings, so it may run on any thread.
    QList<DetectedApp> scanSensitiveApps(const QSet<QString>& ignored) const;

    // Every application the desktop's menus list (each identity once, from the first folder that has it),
    // sorted by name as people read it; any thread.
    QList<DetectedApp> installedApps() const;

    // Asks `chooser` for a desktop file and adds its application to the ignore list.
    std::optional<DetectedApp> promptToAddApp(const DesktopFileChooser& chooser);

    // The application a desktop file describes, or nothing when it describes none.
    static std::optional<DetectedApp> appFromDesktopFile(const QString& path);

private:
    // Calls `visit` with the id and path of each desktop file, the first of each id in the folders' order
    // of precedence: a hidden or broken entry in an earlier folder masks the same id further down, as the
    // desktop does.
    void forEachDesktopFile(const std::function<void(const QString& id, const QString& path)>& visit) const;

    QStringList m_sensitive;
    IgnoreList m_ignoreList;
    QStringList m_folders;
};
