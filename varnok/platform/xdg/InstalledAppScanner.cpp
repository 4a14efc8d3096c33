#include "InstalledAppScanner.h"

#include "platform/xdg/DesktopFileIndex.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {
const QString desktopSuffix = QStringLiteral(".desktop");
}

InstalledAppScanner::InstalledAppScanner(QStringList sensitive, IgnoreList ignoreList, QStringList folders)
    : m_sensitive(std::move(sensitive))
    , m_ignoreList(std::move(ignoreList))
    , m_folders(std::move(folders))
{
}

QStringList InstalledAppScanner::defaultFolders()
{
    return DesktopFileIndex::defaultFolders();
}

std::optional<DetectedApp> InstalledAppScanner::appFromDesktopFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.fileName().endsWith(desktopSuffix) || !info.isFile()) {
        return std::nullopt;
    }
    const QString id = info.fileName().chopped(desktopSuffix.size());
    if (id.isEmpty()) {
        return std::nullopt;
    }
    const auto entry = DesktopFileIndex::parse(path, id);
    if (!entry) {
        return std::nullopt;
    }
    return DetectedApp{entry->name.isEmpty() ? id : entry->name, id, entry->icon, path};
}

QList<DetectedApp> InstalledAppScanner::scanSensitiveApps() const
{
    return scanSensitiveApps(m_ignoreList.read());
}

QList<DetectedApp> InstalledAppScanner::scanSensitiveApps(const QSet<QString>& ignored) const
{
    QSet<QString> seen;
    QList<DetectedApp> apps;
    for (const QString& folder : m_folders) {
        const QStringList files =
            QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString& file : files) {
            const QString id = file.chopped(desktopSuffix.size());
            if (seen.contains(id)) {
                continue;
            }
            // A hidden or broken entry in an earlier folder masks the same id further down, as the
            // desktop does.
            seen.insert(id);
            if (!m_sensitive.contains(id) && !ignored.contains(id)) {
                continue;
            }
            if (auto app = appFromDesktopFile(QDir(folder).filePath(file))) {
                apps.append(std::move(*app));
            }
        }
    }
    std::stable_sort(apps.begin(), apps.end(),
                     [](const DetectedApp& a, const DetectedApp& b) { return a.name < b.name; });
    return apps;
}

QList<DetectedApp> InstalledAppScanner::installedApps() const
{
    QSet<QString> seen;
    QList<DetectedApp> apps;
    for (const QString& folder : m_folders) {
        const QStringList files =
            QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString& file : files) {
            const QString id = file.chopped(desktopSuffix.size());
            if (seen.contains(id)) {
                continue;
            }
            seen.insert(id);
            const QString path = QDir(folder).filePath(file);
            const auto entry = DesktopFileIndex::parse(path, id);
            if (entry && !entry->noDisplay && !id.isEmpty()) {
                apps.append(DetectedApp{entry->name.isEmpty() ? id : entry->name, id, entry->icon, path});
            }
        }
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    std::stable_sort(apps.begin(), apps.end(), [&](const DetectedApp& a, const DetectedApp& b) {
        return collator.compare(a.name, b.name) < 0;
    });
    return apps;
}

std::optional<DetectedApp> InstalledAppScanner::promptToAddApp(const DesktopFileChooser& chooser)
{
    const std::optional<QString> path = chooser ? chooser() : std::nullopt;
    if (!path) {
        return std::nullopt;
    }
    auto app = appFromDesktopFile(*path);
    if (!app) {
        return std::nullopt;
    }
    QSet<QString> ignored = m_ignoreList.read();
    if (!ignored.contains(app->bundleID)) {
        ignored.insert(app->bundleID);
        m_ignoreList.write(ignored);
    }
    return app;
}
