/*
 * Checks a JSON release feed, downloads a newer release image, verifies its SHA-256 digest and
 * Ed25519 signature, and swaps the installed bundle for the one inside. checkForUpdates() fetches
 * and parses the feed into an AppUpdateInfo and remembers a newer release in UserDefaults.
 * downloadAndInstall() streams the image into a private temporary folder. installDownloaded() then
 * runs verify() and install() on worker threads one after the other, with continuations on this
 * object that report through setStatus() and fail(). m_status is the shared state that keeps a
 * second check or a second installation from starting, and m_work holds the running worker so the
 * destructor can wait for it.
 */
#include "UpdateManager.h"

#include <QTemporaryDir>

#include "BuildInfo.h"
#include "core/Clock.h"
#include "core/Logging.h"
#include "model/ContentHash.h"
#include "platform/UpdateInstaller.h"
#include "settings/AppSettings.h"
#include "settings/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUuid>
#include <QtConcurrent>

#include <openssl/evp.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

// Used as a transfer timeout, which aborts only when no data arrives for this long. A slow
// download that keeps receiving bytes is never cut off by it.
constexpr std::chrono::seconds downloadStallTimeout{60};

// False when the key is missing or holds something other than a string, and then out is left
// untouched. fromJson rejects the whole document on that answer.
bool readString(const QJsonObject& object, const char* key, QString& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString()) {
        return false;
    }
    out = value.toString();
    return true;
}

// Not a number gives false, with out untouched.
bool readInteger(const QJsonObject& object, const char* key, qint64& out)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isDouble()) {
        return false;
    }
    const QVariant variant = value.toVariant();
    // Numbers Qt holds as integers come back as qint64 directly.
    if (variant.typeId() == QMetaType::LongLong) {
        out = variant.toLongLong();
        return true;
    }
    const double number = value.toDouble();
    // Other numbers must be whole and lie below a bound just under 2^63, so the cast cannot
    // overflow. For example, 12.0 becomes 12, while 12.5 and 1e19 are rejected.
    if (std::trunc(number) != number || std::abs(number) >= 9.2e18) {
        return false;
    }
    out = qint64(number);
    return true;
}

QString systemError()
{
    // Reads errno, so it has to be called straight after the failing system call, before anything
    // else can change errno.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Copies a file, a link (as a link) or a folder with everything in it.
bool copyItem(const QString& from, const QString& to, QString* error)
{
    const QFileInfo info(from);
    if (info.isSymLink()) {
        // readlink writes no terminating zero, so only the first length bytes of the buffer are
        // the target.
        QByteArray target(4096, Qt::Uninitialized);
        const ssize_t length =
            ::readlink(QFile::encodeName(from).constData(), target.data(), size_t(target.size()));
        if (length < 0 ||
            ::symlink(target.left(length).constData(), QFile::encodeName(to).constData()) != 0) {
            *error = systemError();
            return false;
        }
        return true;
    }
    if (info.isDir()) {
        // mkdir fails when the destination already exists, so a copy never merges into an existing
        // folder.
        if (!QDir().mkdir(to)) {
            *error = QStringLiteral("Could not create %1.").arg(to);
            return false;
        }
        const QStringList entries =
            QDir(from).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& entry : entries) {
            if (!copyItem(from + u'/' + entry, to + u'/' + entry, error)) {
                return false;
            }
        }
        // The folder's permissions are set only after its contents are in, so a source folder
        // without write permission does not stop entries being written into the copy.
        QFile::setPermissions(to, info.permissions());
        return true;
    }
    QFile file(from);
    if (!file.copy(to)) {
        *error = file.errorString();
        return false;
    }
    return true;
}

// Renames when both places are on one file system, else copies and removes the original.
bool moveItem(const QString& from, const QString& to, QString* error)
{
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0) {
        return true;
    }
    // EXDEV is rename's answer for two different file systems. Any other error, such as a missing
    // source, ends the move without trying a copy.
    if (errno != EXDEV) {
        *error = systemError();
        return false;
    }
    if (!copyItem(from, to, error)) {
        // Whatever the partial copy left behind is removed, whether it is a folder or a single
        // file or link.
        QDir(to).removeRecursively();
        QFile::remove(to);
        return false;
    }
    QDir(from).removeRecursively();
    return true;
}

bool isLoopbackHost(const QString& host)
{
    const QHostAddress address(host);
    return host == QLatin1String("localhost") || (!address.isNull() && address.isLoopback());
}

bool verifyEd25519(const QByteArray& publicKey, const QByteArray& signature, const uchar* data, qint64 size)
{
    // Ed25519 public keys are 32 bytes and signatures 64 bytes, so any other size fails before
    // OpenSSL is called.
    if (publicKey.size() != 32 || signature.size() != 64) {
        return false;
    }
    EVP_PKEY* key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                                reinterpret_cast<const uchar*>(publicKey.constData()), 32);
    if (!key) {
        return false;
    }
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // Ed25519 verifies in one shot: EVP_DigestVerifyInit gets no digest, and the whole message
    // goes to a single EVP_DigestVerify call.
    const bool valid = context && EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, key) == 1 &&
                       EVP_DigestVerify(context, reinterpret_cast<const uchar*>(signature.constData()),
                                        size_t(signature.size()), data, size_t(size)) == 1;
    // Both objects are freed on every path past key creation; EVP_MD_CTX_free accepts null.
    EVP_MD_CTX_free(context);
    EVP_PKEY_free(key);
    return valid;
}

} // namespace

std::optional<AppUpdateInfo> AppUpdateInfo::fromJson(const QByteArray& json)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject object = document.object();
    AppUpdateInfo info;
    // Every field except signature must be present with the right JSON type, or the whole release
    // is rejected.
    if (!readString(object, "version", info.version) ||
        !readInteger(object, "buildNumber", info.buildNumber) ||
        !readString(object, "releaseDate", info.releaseDate) ||
        !readString(object, "downloadURL", info.downloadURL) || !readString(object, "sha256", info.sha256) ||
        !readString(object, "releaseNotes", info.releaseNotes)) {
        return std::nullopt;
    }
    // A missing or non-string signature leaves it empty, which hasValidSignature treats as not
    // valid.
    readString(object, "signature", info.signature);
    return info;
}

QByteArray AppUpdateInfo::signedStatement() const
{
    // These are the exact bytes the signature covers. The digest is lowercased, so either case in
    // the feed gives the same statement. For example, version 1.3, build 42 and digest AB12… give
    // "varnok update\nversion 1.3\nbuild 42\nsha256 ab12…\n".
    return "varnok update\nversion " + version.toUtf8() + "\nbuild " + QByteArray::number(buildNumber) +
           "\nsha256 " + sha256.toLower().toLatin1() + '\n';
}

QJsonObject AppUpdateInfo::toJson() const
{
    QJsonObject object{
        {QStringLiteral("version"), version},         {QStringLiteral("buildNumber"), buildNumber},
        {QStringLiteral("releaseDate"), releaseDate}, {QStringLiteral("downloadURL"), downloadURL},
        {QStringLiteral("sha256"), sha256},           {QStringLiteral("releaseNotes"), releaseNotes},
    };
    // An empty signature is left out, so a stored release parses back with its signature still
    // empty.
    if (!signature.isEmpty()) {
        object.insert(QStringLiteral("signature"), signature);
    }
    return object;
}

UpdateManager::Options UpdateManager::Options::fromBuild()
{
    const QString version = QString::fromLatin1(BuildInfo::version);
    // An executable under /usr/ counts as installed by the system unless it is under /usr/local/.
    // So /usr/bin/varnok counts, and /usr/local/bin/varnok does not.
    return Options{
        .currentBuildNumber = BuildInfo::buildNumber,
        .currentVersion = version.isEmpty() ? QStringLiteral("1.2.0") : version,
        .publicKey = QByteArray::fromBase64(QByteArray(BuildInfo::updatePublicKey)),
        .installedBundlePath = bundleOfExecutable(QCoreApplication::applicationFilePath()),
        .installedBySystem =
            QCoreApplication::applicationFilePath().startsWith(QLatin1String("/usr/")) &&
            !QCoreApplication::applicationFilePath().startsWith(QLatin1String("/usr/local/")),
        .terminate = [] { QCoreApplication::quit(); },
    };
}

UpdateManager::UpdateManager(AppSettings& settings, UserDefaults& defaults, UpdateInstaller& installer,
                             Options options, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_defaults(defaults)
    , m_installer(installer)
    , m_options(std::move(options))
    , m_feedURL(defaultFeedURL)
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    const QUrl configured(defaults.stringForKey(feedURLKey));
    // A configured feed URL replaces the default only when it is valid and absolute; an empty or
    // relative value keeps defaultFeedURL.
    if (configured.isValid() && !configured.isRelative()) {
        m_feedURL = configured;
    }
    // A remembered release is offered again at start only while it is newer than the running
    // build. A stored entry for build 42 is dropped once build 42 itself runs.
    if (const auto known = AppUpdateInfo::fromJson(defaults.stringForKey(availableReleaseKey).toUtf8());
        known && known->buildNumber > m_options.currentBuildNumber) {
        m_availableUpdate = known;
        m_status = UpdateCheckStatus::updateAvailable(*known);
    } else if (defaults.contains(availableReleaseKey)) {
        defaults.remove(availableReleaseKey); // installed meanwhile
    }
}

UpdateManager::~UpdateManager()
{
    // An installation half done would leave the bundle moved aside: it finishes first. Its answer is no
    // longer delivered (the continuations belong to this object).
    m_work.waitForFinished();
}

bool UpdateManager::isAllowedTransport(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    // A URL without a host is refused whatever its scheme; plain http is accepted only towards a
    // loopback host.
    if (url.host().isEmpty()) {
        return false;
    }
    return scheme == QLatin1String("https") ||
           (scheme == QLatin1String("http") && isLoopbackHost(url.host()));
}

QString UpdateManager::bundleOfExecutable(const QString& executablePath)
{
    const QDir bin = QFileInfo(executablePath).absoluteDir();
    // Expects the layout …/varnok.app/bin/<executable>: /opt/varnok.app/bin/varnok gives
    // /opt/varnok.app. Any other layout gives an empty path, which install() reports as
    // notBundled.
    if (bin.dirName() != QLatin1String("bin")) {
        return {};
    }
    const QString bundle = QFileInfo(bin.absolutePath()).absolutePath();
    return QFileInfo(bundle).fileName() == QLatin1String("varnok.app") ? bundle : QString();
}

void UpdateManager::setStatus(UpdateCheckStatus status)
{
    // An unchanged status emits nothing, so listeners see each distinct status once.
    if (status == m_status) {
        return;
    }
    m_status = std::move(status);
    Q_EMIT statusChanged();
}

bool UpdateManager::isCheckDue() const
{
    const std::optional<QDateTime> last = m_settings.lastUpdateCheckDate();
    // Due when no check has been recorded yet, or once checkInterval has passed since the last
    // recorded date. That date is written only for accepted feeds.
    return !last || last->secsTo(Clock::shared().now()) >= checkInterval.count();
}

void UpdateManager::startDailyBackgroundCheck()
{
    if (!m_settings.automaticallyCheckForUpdates()) {
        return;
    }
    if (isCheckDue()) {
        checkForUpdates(false);
    }
    // Calling again replaces the timer, so repeated calls leave a single timer running.
    delete m_backgroundTimer;
    m_backgroundTimer = new QTimer(this);
    m_backgroundTimer->setInterval(backgroundInterval);
    connect(m_backgroundTimer, &QTimer::timeout, this, &UpdateManager::backgroundTimerFired);
    m_backgroundTimer->start();
}

void UpdateManager::backgroundTimerFired()
{
    // The setting is read again on every tick, so turning automatic checks off stops the checks
    // while the timer keeps running.
    if (m_settings.automaticallyCheckForUpdates() && isCheckDue()) {
        checkForUpdates(false);
    }
}

void UpdateManager::finishCheck(bool manual, const UpdateCheckStatus& failure)
{
    // A background check that failed takes nothing back: a release found before is still there.
    if (!manual && m_availableUpdate) {
        setStatus(UpdateCheckStatus::updateAvailable(*m_availableUpdate));
        return;
    }
    // A manual check shows its failure; a background one falls back to idle and shows nothing.
    setStatus(manual ? failure : UpdateCheckStatus::idle());
}

void UpdateManager::checkForUpdates(bool manual)
{
    // The status itself is the guard: a request made while a check is under way is dropped.
    if (m_status.kind == UpdateCheckStatus::Kind::checking) {
        return;
    }
    setStatus(UpdateCheckStatus::checking());
    if (!isAllowedTransport(m_feedURL)) {
        finishCheck(manual, UpdateCheckStatus::error(checkFailedMessage));
        return;
    }
    QNetworkRequest request(m_feedURL);
    // Always fetched from the network, so a cached feed cannot hide a newer release.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(int(std::chrono::milliseconds(requestTimeout).count()));
    QNetworkReply* reply = m_network->get(request);
    reply->setReadBufferSize(64 * 1024);
    auto body = std::make_shared<QByteArray>();
    connect(reply, &QNetworkReply::readyRead, this, [reply, body] {
        // Reads at most one byte beyond feedLimit, which is enough to tell an oversized feed from
        // one exactly at the limit. With a feedLimit of 1000 and 990 bytes held, at most 11 more
        // are read.
        body->append(reply->read(feedLimit + 1 - body->size()));
        if (body->size() > feedLimit) {
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, manual] {
        // Deleted later because the reply is still in the middle of emitting finished.
        reply->deleteLater();
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // No status code means no HTTP answer at all, as after a failed connection or the abort
        // above.
        if (!status.isValid()) {
            finishCheck(manual, UpdateCheckStatus::error(checkFailedMessage));
            return;
        }
        if (status.toInt() < 200 || status.toInt() > 299) {
            finishCheck(manual, UpdateCheckStatus::error(serverErrorMessage));
            return;
        }
        // Picks up data still buffered when finished arrives, under the same limit.
        body->append(reply->read(feedLimit + 1 - body->size()));
        const std::optional<AppUpdateInfo> info =
            body->size() > feedLimit ? std::nullopt : AppUpdateInfo::fromJson(*body);
        if (!info) {
            finishCheck(manual, UpdateCheckStatus::error(checkFailedMessage));
            return;
        }
        // With a key to check against, a release whose signature does not hold for what the feed says of it
        // (an old release offered as a new one) is not offered at all.
        if (!m_options.publicKey.isEmpty() && m_options.currentBuildNumber < info->buildNumber &&
            !hasValidSignature(*info, m_options.publicKey)) {
            qCWarning(lcUpdate) << "the feed offers build" << info->buildNumber
                                << "with a signature that does not hold for it; not offered";
            m_lastErrorCode = int(UpdateError::invalidSignature);
            finishCheck(manual, UpdateCheckStatus::error(signatureMessage));
            return;
        }
        const QDateTime now = Clock::shared().now();
        // The check date is stored only once a feed has been accepted, so after a failure the next
        // check is still due.
        m_settings.setLastUpdateCheckDate(now);
        // An equal or lower build clears any remembered release, so the feed's current answer
        // replaces an older offer.
        if (m_options.currentBuildNumber < info->buildNumber) {
            m_availableUpdate = info;
            m_defaults.set(availableReleaseKey,
                           QString::fromUtf8(QJsonDocument(info->toJson()).toJson(QJsonDocument::Compact)));
            Q_EMIT availableUpdateChanged();
            setStatus(UpdateCheckStatus::updateAvailable(*info));
        } else {
            const bool had = m_availableUpdate.has_value();
            m_availableUpdate.reset();
            m_defaults.remove(availableReleaseKey);
            if (had) {
                Q_EMIT availableUpdateChanged();
            }
            setStatus(UpdateCheckStatus::upToDate(now));
        }
    });
}

void UpdateManager::downloadAndInstall(const AppUpdateInfo& info)
{
    if (!updatesItself()) {
        qCInfo(lcUpdate)
            << "this installation is updated by the system's package manager: nothing downloaded";
        return;
    }
    // One installation at a time: two would replace the same bundle at once.
    if (m_status.kind == UpdateCheckStatus::Kind::downloading ||
        m_status.kind == UpdateCheckStatus::Kind::installing) {
        return;
    }
    // Never back, never sideways: the build number is part of what the signature covers.
    if (info.buildNumber <= m_options.currentBuildNumber) {
        fail({notNewerMessage, UpdateError::notNewer});
        return;
    }
    // StrictMode rejects malformed links instead of correcting them.
    const QUrl url(info.downloadURL, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || !isAllowedTransport(url)) {
        setStatus(UpdateCheckStatus::error(invalidLinkMessage));
        return;
    }
    // Progress moves in fixed steps: 0.1 while downloading, and 0.7 once the file is complete and
    // renamed.
    setStatus(UpdateCheckStatus::downloading(0.1));

    // A private folder (0700) that goes when the attempt ends, whether it succeeded or not: the last of
    // the steps below that holds it removes it.
    auto work =
        std::make_shared<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("varnok_update_XXXXXX")));
    // isValid is false when the folder could not be created.
    if (!work->isValid()) {
        fail({work->errorString()});
        return;
    }
    const QString workFolder = work->path();
    // The .part name marks an incomplete file. It becomes update.dmg only after the whole body has
    // arrived and been written.
    auto file = std::make_shared<QFile>(QDir(workFolder).filePath(QStringLiteral("download.part")));
    if (!file->open(QIODevice::WriteOnly)) {
        fail({file->errorString()});
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setTransferTimeout(int(std::chrono::milliseconds(downloadStallTimeout).count()));
    QNetworkReply* reply = m_network->get(request);
    reply->setReadBufferSize(1024 * 1024);
    // Shared by the three handlers. The first failure recorded here is reported instead of the
    // network error that the abort it triggers produces.
    auto writeFailed = std::make_shared<std::optional<Failure>>();
    const qint64 limit = m_options.maxDownloadBytes;
    // Written to the file as it comes; the connection is closed as soon as the release is known to be
    // larger than any release can be.
    const auto store = [reply, file, writeFailed, limit] {
        if (*writeFailed) {
            return;
        }
        // Never asks for more than one byte beyond the limit, so an oversized body is caught
        // without being stored. With a limit of 100 and 95 bytes written, at most 6 are read, and
        // 6 marks the release as too large.
        const QByteArray chunk = reply->read(limit + 1 - file->size());
        if (file->size() + chunk.size() > limit) {
            *writeFailed = Failure{tooLargeMessage, UpdateError::tooLarge};
        } else if (file->write(chunk) != chunk.size()) {
            *writeFailed = Failure{file->errorString()};
        }
        if (*writeFailed) {
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, writeFailed, limit] {
        // A declared Content-Length above the limit aborts before any of the body is read.
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (!*writeFailed && length.isValid() && length.toLongLong() > limit) {
            *writeFailed = Failure{tooLargeMessage, UpdateError::tooLarge};
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::readyRead, this, store);
    connect(reply, &QNetworkReply::finished, this,
            [this, reply, file, writeFailed, store, info, work, workFolder] {
                reply->deleteLater();
                // Checked before reply->error() because the abort that writeFailed causes also
                // sets a network error.
                if (*writeFailed) {
                    fail(**writeFailed);
                    return;
                }
                if (reply->error() != QNetworkReply::NoError) {
                    fail({reply->errorString()});
                    return;
                }
                // The last buffered bytes may not have come through readyRead yet.
                store();
                if (*writeFailed) {
                    fail(**writeFailed);
                    return;
                }
                file->close();
                const QString image = QDir(workFolder).filePath(QStringLiteral("update.dmg"));
                // The file is renamed to update.dmg only after close() has flushed it, and both
                // later steps open it by that name.
                if (!file->rename(image)) {
                    fail({file->errorString()});
                    return;
                }
                setStatus(UpdateCheckStatus::downloading(0.7));
                installDownloaded(info, work);
            });
}

void UpdateManager::installDownloaded(const AppUpdateInfo& info, const std::shared_ptr<QTemporaryDir>& work)
{
    const QString workFolder = work->path();
    const QString image = QDir(workFolder).filePath(QStringLiteral("update.dmg"));
    auto verification =
        QtConcurrent::run([image, info, key = m_options.publicKey] { return verify(image, info, key); });
    // m_work holds whichever worker is running. The destructor therefore waits for the
    // verification, or for the installation once m_work is reassigned below.
    m_work = QFuture<void>(verification);
    // The continuations stay with the futures (kept in m_work): the folder is removed when the attempt
    // ends, not when they go.
    verification.then(this, [this, work, workFolder](const std::optional<Failure>& failure) {
        if (failure) {
            // Removing the folder before reporting deletes the downloaded image right away.
            work->remove();
            fail(*failure);
            return;
        }
        setStatus(UpdateCheckStatus::installing());
        // The worker gets copies of everything except the installer, which it captures by
        // reference and which must therefore outlive the installation. work travels along so the
        // folder exists until the continuation removes it.
        auto installation = QtConcurrent::run(
            [&installer = m_installer, installed = m_options.installedBundlePath, copy = m_options.copyItem,
             work, workFolder] { return install(installer, installed, copy, workFolder); });
        m_work = QFuture<void>(installation);
        installation.then(this, [this, work](const std::optional<Failure>& installFailure) {
            work->remove();
            if (installFailure) {
                fail(*installFailure);
                return;
            }
            setStatus(UpdateCheckStatus::readyToRestart());
            // relaunch is asked before terminate, while this process is still running.
            relaunchApplication(m_options.installedBundlePath);
        });
    });
}

std::optional<UpdateManager::Failure>
UpdateManager::verify(const QString& imagePath, const AppUpdateInfo& info, const QByteArray& publicKey)
{
    QFile file(imagePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return Failure{file.errorString()};
    }
    const qint64 size = file.size();
    QByteArray whole;
    // Mapped when possible. An empty file or a failed map falls back to reading the whole file
    // into memory.
    const uchar* data = size > 0 ? file.map(0, size) : nullptr;
    if (!data) {
        whole = file.readAll();
        data = reinterpret_cast<const uchar*>(whole.constData());
    }
    // An image without a digest is not installed: there would be nothing to check it against.
    if (info.sha256.isEmpty() ||
        ContentHash::sha256Data(reinterpret_cast<const char*>(data), size) != info.sha256.toLower()) {
        return Failure{checksumMessage, UpdateError::checksumMismatch};
    }
    // The checksum matched, so the signature over the statement that names it covers these bytes too.
    if (!hasValidSignature(info, publicKey)) {
        return Failure{signatureMessage, UpdateError::invalidSignature};
    }
    return std::nullopt;
}

bool UpdateManager::hasValidSignature(const AppUpdateInfo& info, const QByteArray& publicKey)
{
    // AbortOnBase64DecodingErrors turns malformed base64 into an empty optional instead of partly
    // decoded bytes, which fails the check.
    const auto signature =
        QByteArray::fromBase64Encoding(info.signature.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray statement = info.signedStatement();
    return !info.signature.isEmpty() && signature && !info.sha256.isEmpty() &&
           verifyEd25519(publicKey, *signature, reinterpret_cast<const uchar*>(statement.constData()),
                         statement.size());
}

std::optional<UpdateManager::Failure>
UpdateManager::install(UpdateInstaller& installer, const QString& installedBundlePath,
                       const std::function<bool(const QString&, const QString&, QString*)>& copy,
                       const QString& workFolder)
{
    const QDir work(workFolder);
    const QString image = work.filePath(QStringLiteral("update.dmg"));
    const QString mount = work.filePath(QStringLiteral("mount"));
    // The mount point lies inside the work folder, so it goes when that folder is removed.
    if (!QDir().mkpath(mount)) {
        return Failure{QStringLiteral("Could not create %1.").arg(mount)};
    }
    QString error;
    if (!installer.attach(image, mount, &error)) {
        // detach is called on this failing path too, as it is after every attach attempt.
        installer.detach(mount);
        return Failure{mountMessage, UpdateError::mountFailed};
    }
    // Written as an immediately called lambda so that every return inside passes through the
    // single detach that follows.
    const auto result = [&]() -> std::optional<Failure> {
        const QString bundle = QDir(mount).filePath(QStringLiteral("varnok.app"));
        const QFileInfo bundleInfo(bundle);
        // A symbolic link in the image is refused, so what gets copied is a real folder in the
        // image.
        if (!bundleInfo.isDir() || bundleInfo.isSymLink()) {
            return Failure{missingBundleMessage, UpdateError::missingBundle};
        }
        const QString installed = installedBundlePath;
        if (installed.isEmpty()) {
            return Failure{notBundledMessage, UpdateError::notBundled};
        }
        const QString backup = work.filePath(QStringLiteral("varnok_backup.app"));
        QString message;
        // The installed bundle is moved aside into the work folder first. When there is none,
        // nothing is backed up and the copy goes to an empty place.
        if (QFileInfo::exists(installed) && !moveItem(installed, backup, &message)) {
            return Failure{message};
        }
        // Options.copyItem, when set, takes the place of the built-in copyItem.
        const bool copied = copy ? copy(bundle, installed, &message) : copyItem(bundle, installed, &message);
        if (!copied) {
            // Whatever was copied goes, so the old bundle can take its place again.
            QDir(installed).removeRecursively();
            QFile::remove(installed);
            // The backup goes back only if it was made. A failure while moving it back is not
            // reported, and the copy's message is returned instead.
            if (QFileInfo::exists(backup)) {
                QString ignored;
                moveItem(backup, installed, &ignored);
            }
            return Failure{message};
        }
        installer.removeQuarantine(installed);
        // The backup is deleted only after a complete copy, so until that point the old bundle can
        // still be restored.
        QDir(backup).removeRecursively();
        return std::nullopt;
    }();
    installer.detach(mount);
    return result;
}

namespace {
const char* errorName(UpdateError error)
{
    switch (error) {
    case UpdateError::system:
        return "system error";
    case UpdateError::checksumMismatch:
        return "checksum mismatch";
    case UpdateError::mountFailed:
        return "archive refused";
    case UpdateError::missingBundle:
        return "no varnok.app in the archive";
    case UpdateError::invalidSignature:
        return "invalid signature";
    case UpdateError::notBundled:
        return "not installed as a bundle";
    case UpdateError::notNewer:
        return "not newer than the running build";
    case UpdateError::tooLarge:
        return "download too large";
    }
    // Reached only for a value outside the listed enumerators.
    return "unknown";
}
} // namespace

void UpdateManager::fail(const Failure& failure)
{
    qCWarning(lcUpdate).noquote() << "the update failed:" << errorName(failure.error) << "-"
                                  << failure.message;
    // The numeric code is kept alongside the message shown in the status.
    m_lastErrorCode = int(failure.error);
    setStatus(UpdateCheckStatus::error(failure.message));
}

void UpdateManager::relaunchApplication(const QString& bundlePath)
{
    m_installer.relaunch(bundlePath);
    // An empty terminate leaves this process running after the relaunch request.
    if (m_options.terminate) {
        m_options.terminate();
    }
}
