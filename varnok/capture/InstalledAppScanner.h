#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class AppSettings;

// An installed application as the ignore list shows it.
struct DetectedApp {
    QString name;
    QString bundleID; // the desktop-file id; also the identity in lists
    QString icon;     // icon-theme name or absolute path, as the desktop file gives it

    bool operator==(const DetectedApp& other) const { return bundleID == other.bundleID; }
};

// Finds the installed applications that handle secrets or are already ignored, and adds chosen ones to the
// ignore list.
class InstalledAppScanner {
public:
    // Password managers, keychains and terminals, by their identities on both desktops varnok knows.
    static const QStringList knownSensitiveBundleIDs;

    // Hands back the .desktop file the user picked, or nothing when the choice was cancelled.
    using DesktopFileChooser = std::function<std::optional<QString>()>;

    // `folders` are the application folders in order of precedence: the user's first, then the system's.
    explicit InstalledAppScanner(AppSettings& settings, QStringList folders = defaultFolders());

    static QStringList defaultFolders();

    // Sorted by name; an identity installed twice is listed from the first folder.
    QList<DetectedApp> scanSensitiveApps() const;

    // Asks `chooser` for a desktop file and adds its application to the ignore list.
    std::optional<DetectedApp> promptToAddApp(const DesktopFileChooser& chooser);

    // The application a desktop file describes, or nothing when it describes none.
    static std::optional<DetectedApp> appFromDesktopFile(const QString& path);

private:
    AppSettings& m_settings;
    QStringList m_folders;
};
