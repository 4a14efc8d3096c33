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

void InstalledAppScanner::forEachDesktopFile(
    const std::function<void(const QString& id, const QString& path)>& visit) const
{
    QSet<QString> seen;
    for (const QString& folder : m_folders) {
        const QStringList files =
            QDir(folder).entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable, QDir::Name);
        for (const QString& file : files) {
            const QString id = file.chopped(desktopSuffix.size());
            if (!seen.contains(id)) {
                seen.insert(id);
                visit(id, QDir(folder).filePath(file));
            }
        }
    }
}

QList<DetectedApp> InstalledAppScanner::scanSensitiveApps(const QSet<QString>& ignored) const
{
    QList<DetectedApp> apps;
    forEachDesktopFile([&](const QString& id, const QString& path) {
        if (m_sensitive.contains(id, Qt::CaseInsensitive) || ignored.contains(id)) {
            if (auto app = appFromDesktopFile(path)) {
                apps.append(std::move(*app));
            }
        }
    });
    std::stable_sort(apps.begin(), apps.end(),
                     [](const DetectedApp& a, const DetectedApp& b) { return a.name < b.name; });
    return apps;
}

QList<DetectedApp> InstalledAppScanner::installedApps() const
{
    QList<DetectedApp> apps;
    forEachDesktopFile([&apps](const QString& id, const QString& path) {
        const auto entry = DesktopFileIndex::parse(path, id);
        if (entry && !entry->noDisplay && !id.isEmpty()) {
            apps.append(DetectedApp{entry->name.isEmpty() ? id : entry->name, id, entry->icon, path});
        }
    });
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
