/*
 * Backs the ignore list page. scan() reads installed applications on a worker thread into
 * m_detected, and apps() joins them with the ignore set from AppSettings for the view. setIgnored
 * changes that set, and addApp extends the list. Any change to the settings' ignored IDs re-emits
 * appsChanged, so the switches follow edits made elsewhere.
 */
#include "IgnoreAppsViewModel.h"

#include "settings/AppSettings.h"

#include <QFutureWatcher>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>

IgnoreAppsViewModel::IgnoreAppsViewModel(AppSettings& settings, InstalledAppScanner& scanner,
                                         InstalledAppScanner::DesktopFileChooser chooser, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_scanner(scanner)
    , m_chooser(std::move(chooser))
{
    connect(&m_settings, &AppSettings::ignoredAppBundleIDsChanged, this, &IgnoreAppsViewModel::appsChanged);
}

QVariantList IgnoreAppsViewModel::apps() const
{
    QVariantList list;
    const QSet<QString> ignored = m_settings.ignoredAppBundleIDs();
    // Before the first scan m_detected holds nothing, and the view gets an empty list.
    for (const DetectedApp& app : m_detected.value_or(QList<DetectedApp>{})) {
        list << QVariantMap{{QStringLiteral("bundleID"), app.bundleID},
                            {QStringLiteral("name"), app.name},
                            {QStringLiteral("icon"), app.icon},
                            {QStringLiteral("ignored"), ignored.contains(app.bundleID)}};
    }
    return list;
}

void IgnoreAppsViewModel::scan()
{
    // Reading every desktop file of the system takes a moment: away from the window, which shows that it
    // is scanning meanwhile.
    auto* watcher = new QFutureWatcher<QList<DetectedApp>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        // The result replaces the whole list, so apps added by hand since the last scan stay only
        // if the scanner returns them.
        m_detected = watcher->result();
        Q_EMIT appsChanged();
    });
    // The scanner is captured by reference and the ignore set by value. The worker reads a
    // snapshot taken now, not the live settings, and m_scanner must outlive the task.
    watcher->setFuture(QtConcurrent::run([&scanner = m_scanner, ignored = m_settings.ignoredAppBundleIDs()] {
        return scanner.scanSensitiveApps(ignored);
    }));
}

void IgnoreAppsViewModel::setIgnored(const QString& bundleID, bool ignored)
{
    QSet<QString> ids = m_settings.ignoredAppBundleIDs();
    // Already in the wanted state: nothing is written and no change signal follows.
    if (ids.contains(bundleID) == ignored) {
        return;
    }
    if (ignored) {
        ids.insert(bundleID);
    } else {
        ids.remove(bundleID);
    }
    m_settings.setIgnoredAppBundleIDs(ids);
}

void IgnoreAppsViewModel::addApp()
{
    const std::optional<DetectedApp> added = m_scanner.promptToAddApp(m_chooser);
    if (!added) {
        return;
    }
    if (!m_detected) {
        m_detected = QList<DetectedApp>{};
    }
    // Duplicates are found by DetectedApp equality. Adding one again leaves both the list and the
    // signal untouched.
    if (!m_detected->contains(*added)) {
        m_detected->append(*added);
        Q_EMIT appsChanged();
    }
}
