/*
 * Maps the update manager's current status onto the strings and flags the settings pages bind to,
 * recomputing them from the manager on every read. The forwarded statusChanged signal drives every
 * notifying property. checkNow and updateNow hand user actions back to the manager, and updateNow
 * does so only while a release is on offer.
 */
#include "UpdateStatusViewModel.h"

UpdateStatusViewModel::UpdateStatusViewModel(UpdateManager& updates, QObject* parent)
    : QObject(parent)
    , m_updates(updates)
{
    // One manager signal refreshes every notifying property.
    connect(&m_updates, &UpdateManager::statusChanged, this, &UpdateStatusViewModel::changed);
}

QString UpdateStatusViewModel::kindName(UpdateCheckStatus::Kind kind)
{
    using Kind = UpdateCheckStatus::Kind;
    switch (kind) {
    case Kind::idle:
        return QStringLiteral("idle");
    case Kind::checking:
        return QStringLiteral("checking");
    case Kind::upToDate:
        return QStringLiteral("upToDate");
    case Kind::updateAvailable:
        return QStringLiteral("updateAvailable");
    case Kind::downloading:
        return QStringLiteral("downloading");
    case Kind::installing:
        return QStringLiteral("installing");
    case Kind::readyToRestart:
        return QStringLiteral("readyToRestart");
    // error breaks out of the switch, so it shares the final return with any value outside the
    // enumeration.
    case Kind::error:
        break;
    }
    return QStringLiteral("error");
}

UpdateStatusViewModel::StatusLine UpdateStatusViewModel::statusLine(const UpdateCheckStatus& status)
{
    using Kind = UpdateCheckStatus::Kind;
    const QString regular = QStringLiteral("regular");
    const QString blue = QStringLiteral("blue");
    switch (status.kind) {
    case Kind::idle:
        // Idle leaves text, weight and colour all empty, which the page reads as no status line.
        return {};
    case Kind::upToDate:
        return {QStringLiteral("varnok is up to date"), QStringLiteral("medium"), QStringLiteral("green")};
    case Kind::updateAvailable:
        return {QStringLiteral("New version %1 is available!").arg(status.info.version),
                QStringLiteral("semibold"), blue};
    case Kind::downloading:
        // progress is a fraction, truncated: 0.456 gives int(45.6) = 45, shown as "45%".
        return {QStringLiteral("Downloading update (%1%)...").arg(int(status.progress * 100)), regular, blue};
    case Kind::error:
        // The error text is the manager's message, shown unchanged.
        return {status.message, regular, QStringLiteral("red")};
    case Kind::checking:
        return {QStringLiteral("Checking for updates..."), regular, blue};
    case Kind::installing:
        return {QStringLiteral("Installing update..."), regular, blue};
    case Kind::readyToRestart:
        return {QStringLiteral("Restarting varnok..."), QStringLiteral("semibold"), QStringLiteral("green")};
    }
    return {};
}

QString UpdateStatusViewModel::howToUpdate() const
{
    // Instructions are given only where the manager cannot install the release itself and a
    // release is actually available.
    if (m_updates.updatesItself() || m_updates.status().kind != UpdateCheckStatus::Kind::updateAvailable) {
        return {};
    }
    if (m_updates.installedBySystem()) {
        return QStringLiteral("Install it with your system's package manager (for example Software Updates, "
                              "or \"sudo apt upgrade varnok\" in a terminal).");
    }
    return QStringLiteral("Get it from the download page: %1").arg(downloadPage());
}

QString UpdateStatusViewModel::downloadPage() const
{
    if (m_updates.installedBySystem()) {
        return {};
    }
    // The site that serves the feed also serves the releases.
    const QUrl feed = m_updates.feedURL();
    // Resolving "/" keeps the feed's scheme and host and drops its path and query, giving that
    // host's root page.
    return feed.resolved(QUrl(QStringLiteral("/"))).toString();
}

void UpdateStatusViewModel::checkNow()
{
    m_updates.checkForUpdates(true);
}

void UpdateStatusViewModel::updateNow()
{
    // The release info in the status is only acted on while a release is on offer; in any other
    // state the call does nothing.
    if (m_updates.status().kind == UpdateCheckStatus::Kind::updateAvailable) {
        m_updates.downloadAndInstall(m_updates.status().info);
    }
}
