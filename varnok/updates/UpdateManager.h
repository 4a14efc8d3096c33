#pragma once

#include <QDateTime>
#include <QFuture>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class AppSettings;
class QNetworkAccessManager;
class QTemporaryDir;
class QTimer;
class UpdateInstaller;
class UserDefaults;

// One release as the update feed describes it.
struct AppUpdateInfo {
    QString version;
    qint64 buildNumber = 0;
    QString releaseDate;
    QString downloadURL;
    QString sha256;
    QString releaseNotes;
    // Base64 of the Ed25519 signature over `signedStatement()`; not required by the decoding, required to
    // install.
    QString signature;

    // What the release's signature covers: its version and build number together with the image's checksum,
    // so that an old release cannot be offered under a newer build number.
    QByteArray signedStatement() const;

    // Nothing when a required field is missing or of the wrong type.
    static std::optional<AppUpdateInfo> fromJson(const QByteArray& json);
    QJsonObject toJson() const;
    bool operator==(const AppUpdateInfo&) const = default;
};

struct UpdateCheckStatus {
    enum class Kind {
        idle,
        checking,
        upToDate,
        updateAvailable,
        downloading,
        installing,
        readyToRestart,
        error
    };
    Kind kind = Kind::idle;
    QDateTime checkedAt; // upToDate
    AppUpdateInfo info;  // updateAvailable
    double progress = 0; // downloading
    QString message;     // error

    static UpdateCheckStatus idle() { return {}; }
    static UpdateCheckStatus checking() { return {Kind::checking}; }
    static UpdateCheckStatus upToDate(QDateTime at) { return {Kind::upToDate, std::move(at)}; }
    static UpdateCheckStatus updateAvailable(AppUpdateInfo info)
    {
        return {Kind::updateAvailable, {}, std::move(info)};
    }
    static UpdateCheckStatus downloading(double progress) { return {Kind::downloading, {}, {}, progress}; }
    static UpdateCheckStatus installing() { return {Kind::installing}; }
    static UpdateCheckStatus readyToRestart() { return {Kind::readyToRestart}; }
    static UpdateCheckStatus error(QString message) { return {Kind::error, {}, {}, 0, std::move(message)}; }
    bool operator==(const UpdateCheckStatus&) const = default;
};

// Why an installation failed; the numbers are the codes of the update error domain.
enum class UpdateError {
    system = 0, // the system's own error (a file, the network), told by its message
    checksumMismatch = 1,
    mountFailed = 2,
    missingBundle = 3,
    invalidSignature = 4,
    notBundled = 5,
    notNewer = 6,
    tooLarge = 7,
};

// Keeps varnok up to date: reads the update feed, and on request downloads, verifies and installs a newer
// release in place of the running one, then starts it.
class UpdateManager : public QObject {
    Q_OBJECT
public:
    static inline const QUrl defaultFeedURL{QStringLiteral("https://updates.varnok.app/appcast.json")};
    // Points the updater at another feed (tests, self-hosting).
    static inline const QString feedURLKey = QStringLiteral("varnok.updates.feedURL");
    // The newer release the last check found, as the feed described it: still said after a restart and
    // after a background check that failed, until a check finds none.
    static inline const QString availableReleaseKey = QStringLiteral("varnok.updates.availableRelease");
    static inline const QString errorDomain = QStringLiteral("varnok.update");
    static constexpr std::chrono::seconds backgroundInterval{3600};
    static constexpr std::chrono::seconds checkInterval{86400};
    static constexpr std::chrono::seconds requestTimeout{10};

    static inline const QString checkFailedMessage =
        QStringLiteral("Could not check for updates. Check internet connection.");
    static inline const QString serverErrorMessage =
        QStringLiteral("Server returned an error. Please try again later.");
    static inline const QString invalidLinkMessage = QStringLiteral("Invalid download link.");
    static inline const QString checksumMessage = QStringLiteral("Security checksum mismatch.");
    static inline const QString mountMessage = QStringLiteral("Failed to mount update disk image.");
    static inline const QString missingBundleMessage =
        QStringLiteral("Update disk image did not contain varnok.app.");
    static inline const QString signatureMessage =
        QStringLiteral("The update's signature is missing or invalid.");
    static inline const QString notBundledMessage =
        QStringLiteral("This copy of varnok was not installed as varnok.app and cannot update itself.");
    static inline const QString notNewerMessage =
        QStringLiteral("This update is not newer than the version you have and was not installed.");
    static inline const QString tooLargeMessage =
        QStringLiteral("The update is larger than any release of varnok and was not installed.");
    // The largest image and feed that are downloaded; a server that sends more is hung up on.
    static constexpr qint64 downloadLimit = 512 * 1024 * 1024;
    static constexpr qint64 feedLimit = 1024 * 1024;

    struct Options {
        qint64 currentBuildNumber;
        QString currentVersion;
        // Raw 32-byte Ed25519 public key that update images must be signed with.
        QByteArray publicKey;
        // The bundle to replace; empty when the running program is not inside one.
        QString installedBundlePath;
        // Whether the system's package manager installed this copy (it runs from the system's own folders).
        bool installedBySystem = false;
        // Ends this process after the relaunch has been started.
        std::function<void()> terminate;
        // Copies the new bundle into place; the file system's copy when empty.
        std::function<bool(const QString& from, const QString& to, QString* error)> copyItem;
        // At most this much is downloaded for one update.
        qint64 maxDownloadBytes = downloadLimit;

        static Options fromBuild();
    };

    UpdateManager(AppSettings& settings, UserDefaults& defaults, UpdateInstaller& installer, Options options,
                  QObject* parent = nullptr);
    ~UpdateManager() override;

    QUrl feedURL() const { return m_feedURL; }
    const UpdateCheckStatus& status() const { return m_status; }
    const std::optional<AppUpdateInfo>& availableUpdate() const { return m_availableUpdate; }
    QString currentVersion() const { return m_options.currentVersion; }
    qint64 currentBuildNumber() const { return m_options.currentBuildNumber; }
    bool hasBackgroundTimer() const { return m_backgroundTimer != nullptr; }
    // Whether this installation replaces itself with a newer release: a bundle, of a build with the key that
    // releases are signed with. Any other (a package of the system, a build without the key) is updated by
    // whatever installed it; the check still says when a newer release exists, and nothing is downloaded.
    bool updatesItself() const
    {
        return !m_options.publicKey.isEmpty() && !m_options.installedBundlePath.isEmpty();
    }
    bool installedBySystem() const { return m_options.installedBySystem; }
    // The code of the last installation failure in the update domain; 0 for the system's own errors.
    int lastErrorCode() const { return m_lastErrorCode; }

    void startDailyBackgroundCheck();
    void checkForUpdates(bool manual);
    // Nothing at all where the installation does not update itself.
    void downloadAndInstall(const AppUpdateInfo& info);

    // What the hourly timer does each time it fires.
    void backgroundTimerFired();

    // Plain http is accepted only for this machine; everything else must be https.
    static bool isAllowedTransport(const QUrl& url);
    // The running program's bundle: the folder named varnok.app that holds bin/varnok.
    static QString bundleOfExecutable(const QString& executablePath);

Q_SIGNALS:
    void statusChanged();
    void availableUpdateChanged();

private:
    struct Failure {
        QString message;
        UpdateError error = UpdateError::system;
    };
    void setStatus(UpdateCheckStatus status);
    bool isCheckDue() const;
    void finishCheck(bool manual, const UpdateCheckStatus& failure);
    void installDownloaded(const AppUpdateInfo& info, const std::shared_ptr<QTemporaryDir>& work);
    void fail(const Failure& failure);
    void relaunchApplication(const QString& bundlePath);

    static std::optional<Failure> verify(const QString& imagePath, const AppUpdateInfo& info,
                                         const QByteArray& publicKey);
    // The release's signature is good for what the feed says of it.
    static bool hasValidSignature(const AppUpdateInfo& info, const QByteArray& publicKey);
    // Runs on a pool thread over its own copies of what it needs, never over the manager.
    static std::optional<Failure>
    install(UpdateInstaller& installer, const QString& installedBundlePath,
            const std::function<bool(const QString&, const QString&, QString*)>& copy,
            const QString& workFolder);

    AppSettings& m_settings;
    UserDefaults& m_defaults;
    UpdateInstaller& m_installer;
    Options m_options;
    QUrl m_feedURL;
    UpdateCheckStatus m_status;
    std::optional<AppUpdateInfo> m_availableUpdate;
    QTimer* m_backgroundTimer = nullptr;
    int m_lastErrorCode = 0;
    std::unique_ptr<QNetworkAccessManager> m_network;
    // The verification and installation under way; the manager waits for them before it goes.
    QFuture<void> m_work;
};
