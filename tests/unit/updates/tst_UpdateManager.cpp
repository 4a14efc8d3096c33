/*
 * Tests the updater end to end against a local HTTP server and a bundle installed in a private
 * test folder. UpdateFixture ties these together: it serves the feed and archive from fields it
 * reads at request time, and makes a fresh Ed25519 key. It also points TMPDIR into the test folder
 * and gives the archive installer a launcher that only records its arguments. makeArchive and
 * goodBundle build gzip tar images with entries written exactly as given, including hostile paths
 * and links. The tests cover feed decoding, manual versus automatic check outcomes, persistence of
 * a found release, transport rules and the daily timer. They also cover self-update gating, a full
 * install with its status history, a release signed by the publishing script, refused archives,
 * signatures and links, the download size limit, a failed copy and quitting mid-copy.
 */
#include "FloodServer.h"
#include "LocalHttpServer.h"
#include "TestSupport.h"
#include "platform/xdg/ArchiveUpdateInstaller.h"
#include "updates/UpdateManager.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <atomic>

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

namespace {

// An Ed25519 key pair made for one test run.
class SigningKey {
public:
    SigningKey()
    {
        // Each construction makes a new key pair, so a SigningKey() built in a test signs with a
        // key different from the fixture's.
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &m_key);
        EVP_PKEY_CTX_free(context);
    }
    // Copying is deleted so the key is freed exactly once.
    ~SigningKey() { EVP_PKEY_free(m_key); }
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    QByteArray publicKey() const
    {
        // A raw Ed25519 public key is 32 bytes.
        QByteArray raw(32, Qt::Uninitialized);
        size_t length = size_t(raw.size());
        EVP_PKEY_get_raw_public_key(m_key, reinterpret_cast<uchar*>(raw.data()), &length);
        return raw;
    }
    QString sign(const QByteArray& data) const
    {
        // An Ed25519 signature is 64 bytes.
        QByteArray signature(64, Qt::Uninitialized);
        size_t length = size_t(signature.size());
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        // Ed25519 takes no separate digest, so the digest argument is null and the whole message
        // is signed in one EVP_DigestSign call.
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, m_key);
        EVP_DigestSign(context, reinterpret_cast<uchar*>(signature.data()), &length,
                       reinterpret_cast<const uchar*>(data.constData()), size_t(data.size()));
        EVP_MD_CTX_free(context);
        // Returned as Base64 text, the form stored in a release's signature field.
        return QString::fromLatin1(signature.toBase64());
    }

private:
    EVP_PKEY* m_key = nullptr;
};

struct ArchiveEntry {
    enum Type { file, folder, symlink, hardlink };
    QString path;
    Type type = file;
    QByteArray content; // file contents, or the link's target
};

// A gzip-compressed tar archive with exactly these entries, names written as given.
QByteArray makeArchive(const QList<ArchiveEntry>& entries)
{
    // The archive is written into a fixed 8 MiB buffer; used receives the written length and the
    // buffer is cut to it at the end.
    QByteArray buffer(8 * 1024 * 1024, '\0');
    size_t used = 0;
    archive* out = archive_write_new();
    archive_write_add_filter_gzip(out);
    archive_write_set_format_pax_restricted(out);
    archive_write_open_memory(out, buffer.data(), size_t(buffer.size()), &used);
    for (const ArchiveEntry& e : entries) {
        archive_entry* entry = archive_entry_new();
        // The name is written as given, so "..", absolute paths and odd case reach the archive
        // unchanged.
        archive_entry_set_pathname(entry, e.path.toUtf8().constData());
        switch (e.type) {
        case ArchiveEntry::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            // Files and folders are given mode 0755, so the extracted program is executable.
            archive_entry_set_perm(entry, 0755);
            archive_entry_set_size(entry, e.content.size());
            break;
        case ArchiveEntry::folder:
            archive_entry_set_filetype(entry, AE_IFDIR);
            archive_entry_set_perm(entry, 0755);
            break;
        case ArchiveEntry::symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            // For a symlink, content holds the link target text.
            archive_entry_set_symlink(entry, e.content.constData());
            break;
        case ArchiveEntry::hardlink:
            // A hard link is a regular-file entry with a link target and no data of its own.
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, e.content.constData());
            break;
        }
        archive_write_header(out, entry);
        // Only plain files carry data, and its length must match the size set in the header.
        if (e.type == ArchiveEntry::file) {
            archive_write_data(out, e.content.constData(), size_t(e.content.size()));
        }
        archive_entry_free(entry);
    }
    archive_write_close(out);
    archive_write_free(out);
    buffer.resize(qsizetype(used));
    return buffer;
}

// The smallest bundle the updater accepts in these tests: the top folder, the executable with the
// given content, a desktop file, and lib as a relative symlink to bin.
QList<ArchiveEntry> goodBundle(const QByteArray& program = "new program")
{
    return {{"varnok.app", ArchiveEntry::folder},
            {"varnok.app/bin", ArchiveEntry::folder},
            {"varnok.app/bin/varnok", ArchiveEntry::file, program},
            {"varnok.app/share/varnok.desktop", ArchiveEntry::file, "[Desktop Entry]\n"},
            {"varnok.app/lib", ArchiveEntry::symlink, "bin"}};
}

QString sha256(const QByteArray& data)
{
    // Lowercase hex, as the release's sha256 field is compared against.
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // Returns an empty array when the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString describe(const UpdateCheckStatus& status)
{
    // Reduces a status to kind, progress and message, so comparisons ignore every other field.
    return QStringLiteral("%1 %2 %3").arg(int(status.kind)).arg(status.progress).arg(status.message);
}

} // namespace

// A feed and download server, an installed bundle in a private folder, and the updater between them.
struct UpdateFixture {
    explicit UpdateFixture(qint64 currentBuild = 10)
    {
        // The updater makes its work folders under TMPDIR; pointing it into the test folder lets
        // workFolders() find leftovers there.
        temp = env.folder.filePath(QStringLiteral("tmp"));
        QDir().mkpath(temp);
        // Saved so the destructor can restore the caller's value.
        m_savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(temp));

        installed = env.folder.filePath(QStringLiteral("apps/varnok.app"));
        QDir().mkpath(installed + QStringLiteral("/bin"));
        // The installed bundle starts with "old program", which later checks compare against.
        writeFile(installed + QStringLiteral("/bin/varnok"), "old program");

        env.defaults->set(UpdateManager::feedURLKey, server.url(QStringLiteral("/appcast.json")).toString());
        // The handler reads feed and image when each request arrives, so setFeed and release
        // change the answers after construction.
        server.setHandler([this](const LocalHttpServer::Request& request) -> LocalHttpServer::Response {
            if (request.path == "/appcast.json") {
                return feed;
            }
            if (request.path == "/update.tar.gz") {
                return {200, image};
            }
            return {404};
        });
        // The launcher records each program and argument list and reports success without starting
        // anything.
        installer =
            std::make_unique<ArchiveUpdateInstaller>([this](const QString& program, const QStringList& args) {
                launches.append(QStringList{program} + args);
                return true;
            });
        replaceManager(options(currentBuild));
    }
    ~UpdateFixture()
    {
        // The manager is destroyed before TMPDIR is restored.
        manager.reset();
        // A null result means TMPDIR was unset, which is told apart from set but empty.
        if (m_savedTemp.isNull()) {
            qunsetenv("TMPDIR");
        } else {
            qputenv("TMPDIR", m_savedTemp);
        }
    }

    // What the updater is given: this fixture's key and bundle, terminations counted.
    UpdateManager::Options options(qint64 currentBuild = 10)
    {
        // Build 10 is the current build, so the fixture's release at build 11 counts as newer.
        return UpdateManager::Options{
            .currentBuildNumber = currentBuild,
            .currentVersion = QStringLiteral("1.2.0"),
            .publicKey = key.publicKey(),
            .installedBundlePath = installed,
            .terminate = [this] { ++terminations; },
            .copyItem = {},
        };
    }
    void replaceManager(const UpdateManager::Options& with)
    {
        // The installer is passed by reference, which is why it is declared before the manager.
        manager = std::make_unique<UpdateManager>(env.settings(), *env.defaults, *installer, with);
        // Every status change is appended to history; using the manager as context ends the
        // connection with that manager.
        QObject::connect(manager.get(), &UpdateManager::statusChanged, manager.get(),
                         [this] { history.append(manager->status()); });
    }

    static void writeFile(const QString& path, const QByteArray& content)
    {
        QFile file(path);
        // QVERIFY returns from this helper on failure, so nothing is written to a file that failed
        // to open.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Serves `archive` and returns the release that points at it, signed unless told otherwise.
    AppUpdateInfo release(const QByteArray& archive)
    {
        // This archive becomes what /update.tar.gz serves.
        image = archive;
        // Build 11 with a checksum of the served bytes; the signature field starts empty.
        AppUpdateInfo info{QStringLiteral("2.0.0"),
                           11,
                           QStringLiteral("2026-12-01"),
                           server.url(QStringLiteral("/update.tar.gz")).toString(),
                           sha256(archive),
                           QStringLiteral("Faster."),
                           {}};
        // The signature covers signedStatement(), so changing a signed field afterwards leaves the
        // signature not matching.
        info.signature = key.sign(info.signedStatement());
        return info;
    }

    void setFeed(int status, const QByteArray& body) { feed = LocalHttpServer::Response{status, body}; }

    bool waitUntilSettled(int timeoutMs = 10000)
    {
        using Kind = UpdateCheckStatus::Kind;
        // True once the status is none of checking, downloading or installing; false if the
        // timeout passes first.
        return QTest::qWaitFor(
            [this] {
                const Kind kind = manager->status().kind;
                return kind != Kind::checking && kind != Kind::downloading && kind != Kind::installing;
            },
            timeoutMs);
    }

    QStringList workFolders() const
    {
        // Lists the updater's leftover work folders under the redirected temp folder.
        return QDir(temp).entryList({QStringLiteral("varnok_update_*")}, QDir::Dirs);
    }

    // Declared first, so it is destroyed last, after everything that uses its folder and settings.
    TestEnvironment env;
    LocalHttpServer server;
    SigningKey key;
    QString temp;
    QString installed;
    LocalHttpServer::Response feed;
    QByteArray image;
    // Declared before manager so it outlives it.
    std::unique_ptr<ArchiveUpdateInstaller> installer;
    std::unique_ptr<UpdateManager> manager;
    QList<QStringList> launches;
    int terminations = 0;
    // Every status the current manager emitted, in order.
    QList<UpdateCheckStatus> history;

private:
    QByteArray m_savedTemp;
};

class tst_UpdateManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void feedDecoding()
    {
        // Includes an unknown extra field, which decoding must ignore.
        const QByteArray full =
            "{\"version\":\"2.0\",\"buildNumber\":42,\"releaseDate\":\"today\",\"downloadURL\":\"https://x/"
            "y\", \"sha256\":\"ab\",\"releaseNotes\":\"n\",\"extra\":true}";
        const auto info = AppUpdateInfo::fromJson(full);
        QVERIFY(info);
        QCOMPARE(info->buildNumber, 42);
        // No signature field in the JSON leaves the signature empty.
        QVERIFY(info->signature.isEmpty());
        // toJson and fromJson must round-trip to an equal value.
        QCOMPARE(AppUpdateInfo::fromJson(QJsonDocument(info->toJson()).toJson()), info);
        // A build number above 2^53 still decodes, and empty text fields are accepted.
        QVERIFY(
            AppUpdateInfo::fromJson("{\"version\":\"2.0\",\"buildNumber\":9007199254740993,\"releaseDate\":"
                                    "\"\", \"downloadURL\":\"\",\"sha256\":\"\",\"releaseNotes\":\"\"}"));
        // The rows in turn: releaseNotes missing, buildNumber given as a string, version given as
        // a number, a fractional buildNumber, a top-level array, and text that is not JSON.
        for (const QByteArray& broken : {
                 QByteArray("{\"version\":\"2.0\",\"buildNumber\":42,\"releaseDate\":\"\",\"downloadURL\":"
                            "\"\",\"sha256\":\"\"}"),
                 QByteArray("{\"version\":\"2.0\",\"buildNumber\":\"42\",\"releaseDate\":\"\","
                            "\"downloadURL\":\"\",\"sha256\":\"\", \"releaseNotes\":\"\"}"),
                 QByteArray("{\"version\":2,\"buildNumber\":42,\"releaseDate\":\"\",\"downloadURL\":\"\","
                            "\"sha256\":\"\", \"releaseNotes\":\"\"}"),
                 QByteArray("{\"version\":\"2.0\",\"buildNumber\":4.5,\"releaseDate\":\"\",\"downloadURL\":"
                            "\"\",\"sha256\":\"\", \"releaseNotes\":\"\"}"),
                 QByteArray("[]"),
                 QByteArray("<html>"),
             }) {
            QVERIFY2(!AppUpdateInfo::fromJson(broken), broken.constData());
        }
    }

    void checks_data()
    {
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("manual");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("sign"); // with the fixture's key, as published releases are

        const QByteArray newer = "{\"version\":\"2.0.0\",\"buildNumber\":11,\"releaseDate\":\"2026-12-01\", "
                                 "\"downloadURL\":\"https://updates.example/"
                                 "varnok.tar.gz\",\"sha256\":\"00\",\"releaseNotes\":\"New.\"}";
        // Same build number with different version text: the check decides by build number alone.
        const QByteArray same = "{\"version\":\"9.9.9\",\"buildNumber\":10,\"releaseDate\":\"2026-12-01\", "
                                "\"downloadURL\":\"https://updates.example/"
                                "varnok.tar.gz\",\"sha256\":\"00\",\"releaseNotes\":\"Same.\"}";
        // Without releaseNotes the feed does not decode, so the check fails.
        const QByteArray noNotes =
            "{\"version\":\"2.0.0\",\"buildNumber\":11,\"releaseDate\":\"2026-12-01\", "
            "\"downloadURL\":\"https://updates.example/varnok.tar.gz\",\"sha256\":\"00\"}";
        using Kind = UpdateCheckStatus::Kind;
        QTest::newRow("newer build") << 200 << newer << true << int(Kind::updateAvailable) << QString()
                                     << true;
        QTest::newRow("same build, any version text")
            << 200 << same << true << int(Kind::upToDate) << QString() << true;
        // A manual check that fails shows an error, while an automatic one falls back to idle
        // without a message.
        QTest::newRow("503, manual") << 503 << newer << true << int(Kind::error)
                                     << UpdateManager::serverErrorMessage << true;
        QTest::newRow("503, automatic") << 503 << newer << false << int(Kind::idle) << QString() << true;
        QTest::newRow("missing field, manual")
            << 200 << noNotes << true << int(Kind::error) << UpdateManager::checkFailedMessage << true;
        QTest::newRow("missing field, automatic")
            << 200 << noNotes << false << int(Kind::idle) << QString() << true;
        // HTTP status 0 marks the row with no server listening.
        QTest::newRow("no server, manual")
            << 0 << QByteArray() << true << int(Kind::error) << UpdateManager::checkFailedMessage << true;
        // A newer release with no signature is refused as a signature error when asked for, and
        // silently when automatic.
        QTest::newRow("newer build, unsigned")
            << 200 << newer << true << int(Kind::error) << UpdateManager::signatureMessage << false;
        QTest::newRow("newer build, unsigned, automatic")
            << 200 << newer << false << int(Kind::idle) << QString() << false;
    }

    void checks()
    {
        QFETCH(int, httpStatus);
        QFETCH(QByteArray, body);
        QFETCH(bool, manual);
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(bool, sign);

        UpdateFixture f;
        // Bodies that decode are signed and written back out; broken bodies are served as they
        // are.
        if (auto info = AppUpdateInfo::fromJson(body); info && sign) {
            info->signature = f.key.sign(info->signedStatement());
            body = QJsonDocument(info->toJson()).toJson();
        }
        if (httpStatus == 0) {
            // A port nobody listens on.
            LocalHttpServer gone;
            const QString url = gone.url(QStringLiteral("/appcast.json")).toString();
            f.env.defaults->set(UpdateManager::feedURLKey, url);
            // Options hold only the build number here, and this manager replaces the fixture's
            // without the history connection.
            f.manager = std::make_unique<UpdateManager>(f.env.settings(), *f.env.defaults, *f.installer,
                                                        UpdateManager::Options{.currentBuildNumber = 10});
        }
        f.setFeed(httpStatus, body);
        f.manager->checkForUpdates(manual);
        // checkForUpdates moves to checking synchronously, before any reply arrives.
        QCOMPARE(f.manager->status().kind, UpdateCheckStatus::Kind::checking);
        f.manager->checkForUpdates(manual); // ignored while checking
        QVERIFY(f.waitUntilSettled());
        QCOMPARE(int(f.manager->status().kind), kind);
        QCOMPARE(f.manager->status().message, message);
        // At most one request shows that the second call sent nothing; the row with no server sees
        // none.
        QVERIFY(f.server.requests.size() <= 1);

        // Only a check that reached a decision records the date of the last check.
        const bool succeeded = kind == int(UpdateCheckStatus::Kind::updateAvailable) ||
                               kind == int(UpdateCheckStatus::Kind::upToDate);
        QCOMPARE(f.env.settings().lastUpdateCheckDate().has_value(), succeeded);
        QCOMPARE(f.manager->availableUpdate().has_value(),
                 kind == int(UpdateCheckStatus::Kind::updateAvailable));
        if (kind == int(UpdateCheckStatus::Kind::updateAvailable)) {
            QCOMPARE(f.manager->status().info, *f.manager->availableUpdate());
            QCOMPARE(f.manager->availableUpdate()->buildNumber, 11);
        }
        if (kind == int(UpdateCheckStatus::Kind::upToDate)) {
            // checkedAt is taken from the test clock, which has not moved.
            QCOMPARE(f.manager->status().checkedAt, f.env.clock.now());
        }
    }

    void upToDateClearsTheAvailableRelease()
    {
        UpdateFixture f;
        // The served image is just "x"; that is enough because nothing is downloaded in this test.
        f.setFeed(200, QJsonDocument(f.release("x").toJson()).toJson());
        f.manager->checkForUpdates(true);
        QVERIFY(f.waitUntilSettled());
        QVERIFY(f.manager->availableUpdate());
        AppUpdateInfo same = f.release("x");
        // Not signed again after the change, yet the test expects a release that is not newer to
        // end as upToDate.
        same.buildNumber = 10;
        f.setFeed(200, QJsonDocument(same.toJson()).toJson());
        f.manager->checkForUpdates(true);
        QVERIFY(f.waitUntilSettled());
        QCOMPARE(f.manager->status().kind, UpdateCheckStatus::Kind::upToDate);
        QVERIFY(!f.manager->availableUpdate());
    }

    // A release found stays said: after a restart, and after a background check that failed; a check that
    // finds none, or the release installed, ends it.
    void availableReleaseStaysShown()
    {
        UpdateFixture f;
        f.setFeed(200, QJsonDocument(f.release("x").toJson()).toJson());
        f.manager->checkForUpdates(false);
        QVERIFY(f.waitUntilSettled());
        QCOMPARE(f.manager->status().kind, UpdateCheckStatus::Kind::updateAvailable);

        // A new manager reads the stored release back from defaults.
        f.replaceManager(f.options());
        QCOMPARE(f.manager->status().kind, UpdateCheckStatus::Kind::updateAvailable);
        QCOMPARE(f.manager->availableUpdate()->version, QStringLiteral("2.0.0"));
        // A failing background check keeps the release shown.
        f.setFeed(500, {});
        f.manager->checkForUpdates(false);
        QVERIFY(f.waitUntilSettled());
        QCOMPARE(f.manager->status().kind, UpdateCheckStatus::Kind::updateAvailable);

        f.replaceManager(f.options(11)); // the release is installed now
        QCOMPARE(f.manager->status().kind, UpdateCheckStatus::Kind::idle);
        QVERIFY(!f.manager->availableUpdate());
        // The stored release is removed from defaults, not only hidden.
        QVERIFY(!f.env.defaults->contains(UpdateManager::availableReleaseKey));
    }

    void feedMustBeHttpsOffThisMachine()
    {
        QVERIFY(UpdateManager::isAllowedTransport(QUrl("https://updates.example/appcast.json")));
        // Plain http is allowed only for loopback hosts, both IPv4 and IPv6; other hosts need
        // https.
        QVERIFY(UpdateManager::isAllowedTransport(QUrl("http://127.0.0.1:8080/appcast.json")));
        QVERIFY(UpdateManager::isAllowedTransport(QUrl("http://[::1]/appcast.json")));
        QVERIFY(!UpdateManager::isAllowedTransport(QUrl("http://updates.example/appcast.json")));
        QVERIFY(!UpdateManager::isAllowedTransport(QUrl("ftp://updates.example/appcast.json")));
        QVERIFY(!UpdateManager::isAllowedTransport(QUrl("file:///tmp/appcast.json")));
        QCOMPARE(UpdateManager::defaultFeedURL.scheme(), QStringLiteral("https"));
        QCOMPARE(UpdateManager::defaultFeedURL.path(), QStringLiteral("/appcast.json"));
    }

    void dailyCheck()
    {
        UpdateFixture f;
        f.setFeed(200, QJsonDocument(f.release("x").toJson()).toJson());
        // Last checked 23 hours ago, so a check is not due yet.
        f.env.settings().setLastUpdateCheckDate(f.env.clock.now().addSecs(-23 * 3600));
        f.manager->startDailyBackgroundCheck();
        QVERIFY(f.manager->hasBackgroundTimer());
        QCOMPARE(f.manager->status().kind, UpdateCheckStatus::Kind::idle);
        // The timer handler is called directly instead of waiting on a real timer.
        f.manager->backgroundTimerFired();
        QCOMPARE(f.manager->status().kind, UpdateCheckStatus::Kind::idle);

        // One more hour reaches 24 hours since the last check, so this firing starts a check.
        f.env.clock.advance(3600);
        f.manager->backgroundTimerFired();
        QCOMPARE(f.manager->status().kind, UpdateCheckStatus::Kind::checking);
        QVERIFY(f.waitUntilSettled());
        QCOMPARE(f.server.requests.size(), 1);
        // The recorded date moves to the current clock time.
        QCOMPARE(f.env.settings().lastUpdateCheckDate(), f.env.clock.now());

        // Switched off: the timer stays, but checks nothing.
        f.env.clock.advance(25 * 3600);
        f.env.settings().setAutomaticallyCheckForUpdates(false);
        f.manager->backgroundTimerFired();
        QCOMPARE(f.server.requests.size(), 1);

        // Off at launch: no check and no timer.
        UpdateFixture off;
        // Turned off before startDailyBackgroundCheck, so no timer is made at all.
        off.env.settings().setAutomaticallyCheckForUpdates(false);
        off.manager->startDailyBackgroundCheck();
        QVERIFY(!off.manager->hasBackgroundTimer());
        QCOMPARE(off.manager->status().kind, UpdateCheckStatus::Kind::idle);

        // Never checked: launch checks at once.
        UpdateFixture first;
        first.setFeed(200, QJsonDocument(first.release("x").toJson()).toJson());
        first.manager->startDailyBackgroundCheck();
        QVERIFY(first.waitUntilSettled());
        QCOMPARE(first.manager->status().kind, UpdateCheckStatus::Kind::updateAvailable);
    }

    // A package of the system, or a build without the key releases are signed with: the check still tells
    // of a newer release, but nothing is ever downloaded or replaced, whatever is asked.
    void packageInstallsNeverUpdateThemselves_data()
    {
        QTest::addColumn<bool>("bundle");
        QTest::addColumn<bool>("key");
        QTest::newRow("installed as a package") << false << true;
        QTest::newRow("built without the key") << true << false;
    }
    void packageInstallsNeverUpdateThemselves()
    {
        QFETCH(bool, bundle);
        QFETCH(bool, key);
        UpdateFixture f;
        UpdateManager::Options options = f.options();
        if (!bundle) {
            // An empty bundle path stands for an install by the system package manager.
            options.installedBundlePath.clear();
        }
        if (!key) {
            // An empty public key stands for a build without the release key.
            options.publicKey.clear();
        }
        f.replaceManager(options);
        QVERIFY(!f.manager->updatesItself());
        const AppUpdateInfo info = f.release(makeArchive(goodBundle()));
        f.setFeed(200, QJsonDocument(info.toJson()).toJson());
        f.manager->checkForUpdates(true);
        QVERIFY(f.waitUntilSettled());
        QCOMPARE(f.manager->status().kind, UpdateCheckStatus::Kind::updateAvailable);
        // Refused without any status change, so the shown release stays available.
        f.manager->downloadAndInstall(info);
        QTest::qWait(300);
        QCOMPARE(f.manager->status().kind, UpdateCheckStatus::Kind::updateAvailable);
        // Only feed requests reached the server; the archive was never fetched.
        for (const auto& request : f.server.requests) {
            QCOMPARE(request.path, QByteArray("/appcast.json"));
        }
        QCOMPARE(readFile(f.installed + "/bin/varnok"), QByteArray("old program"));
        QVERIFY(f.launches.isEmpty());
        QCOMPARE(f.terminations, 0);
        // A bundle of a build with the key updates itself.
        f.replaceManager(f.options());
        QVERIFY(f.manager->updatesItself());
    }

    void installsASignedRelease()
    {
        UpdateFixture f;
        AppUpdateInfo info = f.release(makeArchive(goodBundle()));
        // An upper-case checksum must still match the lowercase digest.
        info.sha256 = info.sha256.toUpper();
        // Installs directly, without a check first.
        f.manager->downloadAndInstall(info);
        QVERIFY(f.waitUntilSettled());
        QCOMPARE(f.manager->status().kind, UpdateCheckStatus::Kind::readyToRestart);

        // Exactly four statuses, with download progress reported at 0.1 and 0.7.
        QCOMPARE(f.history.size(), 4);
        QCOMPARE(f.history[0], UpdateCheckStatus::downloading(0.1));
        QCOMPARE(f.history[1], UpdateCheckStatus::downloading(0.7));
        QCOMPARE(f.history[2], UpdateCheckStatus::installing());
        QCOMPARE(f.history[3], UpdateCheckStatus::readyToRestart());

        QCOMPARE(readFile(f.installed + "/bin/varnok"), QByteArray("new program"));
        // The relative link is recreated, so lib still resolves to the installed bin.
        QCOMPARE(QFileInfo(f.installed + "/lib").symLinkTarget(),
                 QFileInfo(f.installed + "/bin").absoluteFilePath());
        // The download and its work folder are gone once the attempt has ended.
        QTRY_COMPARE(f.workFolders(), QStringList());

        QCOMPARE(f.launches.size(), 1);
        // The relaunch goes through sh: "sh" fills $0 and the installed executable is $1, so the
        // shell waits 0.6 s and then execs the new program.
        QCOMPARE(f.launches.first(), (QStringList{"/bin/sh", "-c", "sleep 0.6 && exec \"$1\"", "sh",
                                                  f.installed + "/bin/varnok"}));
        // The running program is asked to quit exactly once.
        QCOMPARE(f.terminations, 1);
    }

    // The publishing steps of the README, with the script they name, make a release varnok installs.
    void installsAReleaseSignedByThePublishingScript()
    {
        UpdateFixture f;
        const QString folder = f.env.folder.path();
        const QString archive = folder + "/varnok-2.1.0.tar.gz";
        UpdateFixture::writeFile(archive, makeArchive(goodBundle("published program")));
        QProcess sign;
        sign.setWorkingDirectory(folder);
        // The shell makes an Ed25519 key in PEM form and writes the last 32 bytes of its DER
        // public key, which are the raw key, as Base64 to "public". It then runs the script, given
        // as $0, with the archive, version, build 12, the download URL as $1, the key and notes
        // containing an ampersand and quotes.
        sign.start("/bin/sh",
                   {"-c",
                    "openssl genpkey -algorithm ed25519 -out release-key.pem && "
                    "openssl pkey -in release-key.pem -pubout -outform DER | tail -c 32 | base64 > public && "
                    "\"$0\" varnok-2.1.0.tar.gz 2.1.0 12 \"$1\" release-key.pem 'Quick & \"safe\"'",
                    QStringLiteral(VARNOK_SOURCE_DIR "/scripts/sign-release"),
                    f.server.url(QStringLiteral("/update.tar.gz")).toString()});
        QVERIFY(sign.waitForFinished(20000));
        QCOMPARE(sign.exitCode(), 0);
        // The script's standard output must itself be a release in feed format.
        const std::optional<AppUpdateInfo> info = AppUpdateInfo::fromJson(sign.readAllStandardOutput());
        QVERIFY(info);
        QCOMPARE(info->buildNumber, 12);
        // The ampersand and quotes in the notes survive the script's quoting.
        QCOMPARE(info->releaseNotes, QStringLiteral("Quick & \"safe\""));

        UpdateManager::Options options = f.options();
        // The key the script signed with replaces the fixture's key.
        options.publicKey = QByteArray::fromBase64(readFile(folder + "/public").trimmed());
        f.replaceManager(options);
        // Set directly because release() is not used here.
        f.image = readFile(archive);
        f.setFeed(200, QJsonDocument(info->toJson()).toJson());
        f.manager->checkForUpdates(true);
        QVERIFY(f.waitUntilSettled());
        QCOMPARE(f.manager->status().kind, UpdateCheckStatus::Kind::updateAvailable);
        f.manager->downloadAndInstall(*info);
        QVERIFY(f.waitUntilSettled());
        QCOMPARE(f.manager->status(), UpdateCheckStatus::readyToRestart());
        QCOMPARE(readFile(f.installed + "/bin/varnok"), QByteArray("published program"));
    }

    void refusedImages_data()
    {
        QTest::addColumn<QList<ArchiveEntry>>("entries");
        QTest::addColumn<QString>("change"); // what is wrong with the release besides its entries
        QTest::addColumn<QString>("message");

        const QList<ArchiveEntry> good = goodBundle();
        QTest::newRow("checksum mismatch") << good << "sha256" << UpdateManager::checksumMessage;
        QTest::newRow("empty checksum") << good << "no sha256" << UpdateManager::checksumMessage;
        QTest::newRow("no signature") << good << "no signature" << UpdateManager::signatureMessage;
        QTest::newRow("signed by another key") << good << "other key" << UpdateManager::signatureMessage;
        QTest::newRow("signature not Base64")
            << good << "garbled signature" << UpdateManager::signatureMessage;
        // An old release, rightly signed, offered under a newer build number.
        QTest::newRow("old release as a newer build")
            << good << "old build" << UpdateManager::signatureMessage;
        QTest::newRow("other version name") << good << "other version" << UpdateManager::signatureMessage;
        QTest::newRow("signature over the archive alone")
            << good << "archive signature" << UpdateManager::signatureMessage;
        // Rows whose change ends in "link" are refused before anything is downloaded;
        // refusedImages checks that.
        QTest::newRow("release not newer") << good << "same build link" << UpdateManager::notNewerMessage;
        QTest::newRow("older release") << good << "older build link" << UpdateManager::notNewerMessage;
        QTest::newRow("invalid link") << good << "invalid link" << UpdateManager::invalidLinkMessage;
        QTest::newRow("plain http elsewhere") << good << "http link" << UpdateManager::invalidLinkMessage;
        // A top folder whose name differs only in case is not the bundle.
        QTest::newRow("no varnok.app")
            << QList<ArchiveEntry>{{"Varnok.app/bin/varnok", ArchiveEntry::file, "x"}} << ""
            << UpdateManager::missingBundleMessage;
        // A top folder that is a symlink is refused, even though its target holds a program.
        QTest::newRow("varnok.app is a link")
            << QList<ArchiveEntry>{{"real/bin/varnok", ArchiveEntry::file, "x"},
                                   {"varnok.app", ArchiveEntry::symlink, "real"}}
            << "" << UpdateManager::missingBundleMessage;
        // No entries are used; the "garbage" change serves bytes that are not an archive at all.
        QTest::newRow("not an archive") << QList<ArchiveEntry>{} << "garbage" << UpdateManager::mountMessage;
        QTest::newRow("dot-dot path")
            << good + QList<ArchiveEntry>{{"../../escaped", ArchiveEntry::file, "x"}} << ""
            << UpdateManager::mountMessage;
        QTest::newRow("dot-dot inside a path")
            << good + QList<ArchiveEntry>{{"varnok.app/../../../escaped", ArchiveEntry::file, "x"}} << ""
            << UpdateManager::mountMessage;
        // ABSOLUTE is replaced in refusedImages with the absolute path of the outside folder.
        QTest::newRow("absolute path")
            << good + QList<ArchiveEntry>{{"ABSOLUTE/escaped", ArchiveEntry::file, "x"}} << ""
            << UpdateManager::mountMessage;
        // The link points at an absolute place and the next entry writes through it.
        QTest::newRow("link to an absolute place")
            << good + QList<ArchiveEntry>{{"varnok.app/out", ArchiveEntry::symlink, "ABSOLUTE"},
                                          {"varnok.app/out/escaped", ArchiveEntry::file, "x"}}
            << "" << UpdateManager::mountMessage;
        QTest::newRow("link climbing out")
            << good + QList<ArchiveEntry>{{"varnok.app/out", ArchiveEntry::symlink, "../../.."},
                                          {"varnok.app/out/escaped", ArchiveEntry::file, "x"}}
            << "" << UpdateManager::mountMessage;
        // Each link passes a check of its own text; followed one after the other they climb out.
        QTest::newRow("chain of links climbing out")
            << good + QList<ArchiveEntry>{{"varnok.app/a/b/c", ArchiveEntry::folder, ""},
                                          {"varnok.app/a/b/c/r", ArchiveEntry::symlink, ".."},
                                          {"varnok.app/a/b/c/e", ArchiveEntry::symlink, "r/.."},
                                          {"varnok.app/a/b/c/i", ArchiveEntry::symlink, "e/.."},
                                          {"varnok.app/a/b/c/o", ArchiveEntry::symlink, "i/.."},
                                          {"varnok.app/a/b/c/z", ArchiveEntry::symlink, "o/.."}}
            << "" << UpdateManager::mountMessage;
        // Hard links must not reach files outside the extraction folder either.
        QTest::newRow("hard link to an absolute file")
            << good + QList<ArchiveEntry>{{"varnok.app/passwd", ArchiveEntry::hardlink, "ABSOLUTE/secret"}}
            << "" << UpdateManager::mountMessage;
        QTest::newRow("hard link climbing out")
            << good +
                   QList<ArchiveEntry>{{"varnok.app/passwd", ArchiveEntry::hardlink, "../../outside/secret"}}
            << "" << UpdateManager::mountMessage;
    }

    void refusedImages()
    {
        QFETCH(QList<ArchiveEntry>, entries);
        QFETCH(QString, change);
        QFETCH(QString, message);

        UpdateFixture f;
        // A place outside the mount folder that entries try to reach, with a file to steal.
        const QString outside = f.env.folder.filePath(QStringLiteral("outside"));
        QDir().mkpath(outside);
        UpdateFixture::writeFile(outside + "/secret", "secret");
        for (ArchiveEntry& entry : entries) {
            // ABSOLUTE becomes the outside folder in both entry names and link targets.
            entry.path.replace(QStringLiteral("ABSOLUTE"), outside);
            entry.content.replace("ABSOLUTE", outside.toUtf8());
            // "../../outside" from the mount folder: tmp/varnok_update_X/mount -> the test's folder.
            entry.content.replace("../../outside", "../../../outside");
        }
        const QByteArray archive =
            change == "garbage" ? QByteArray("this is no archive") : makeArchive(entries);
        // Signed over the final archive, so only the changes below spoil it.
        AppUpdateInfo info = f.release(archive);
        if (change == "sha256") {
            info.sha256 = sha256("something else");
        } else if (change == "no sha256") {
            info.sha256.clear();
        } else if (change == "no signature") {
            info.signature.clear();
        } else if (change == "other key") {
            info.signature = SigningKey().sign(info.signedStatement());
        } else if (change == "old build") {
            info.buildNumber = 9;
            info.signature = f.key.sign(info.signedStatement());
            info.buildNumber = 11;
        } else if (change == "other version") {
            info.version = QStringLiteral("1.0.0");
            info.signature = f.key.sign(info.signedStatement());
            info.version = QStringLiteral("2.0.0");
        } else if (change == "archive signature") {
            // A valid signature, but over the archive bytes rather than the release statement.
            info.signature = f.key.sign(archive);
        } else if (change.endsWith("build link")) {
            // A validly signed release whose build is the current one (10) or older (3).
            info.buildNumber = change.startsWith("same") ? 10 : 3;
            info.signature = f.key.sign(info.signedStatement());
        } else if (change == "garbled signature") {
            // Not Base64, so the signature cannot even be decoded.
            info.signature = QStringLiteral("not*base64!");
        } else if (change == "invalid link") {
            // A URL that does not parse.
            info.downloadURL = QStringLiteral("http://[broken");
        } else if (change == "http link") {
            info.downloadURL = QStringLiteral("http://updates.example/update.tar.gz");
        }

        f.manager->downloadAndInstall(info);
        QVERIFY(f.waitUntilSettled());
        // Compared through describe, so only kind, progress and message must match.
        QCOMPARE(describe(f.manager->status()), describe(UpdateCheckStatus::error(message)));
        // The installed bundle is as it was, nothing started, nothing left in the mount folder or beyond it.
        QCOMPARE(readFile(f.installed + "/bin/varnok"), QByteArray("old program"));
        QCOMPARE(f.launches.size(), 0);
        QCOMPARE(f.terminations, 0);
        // The outside folder still holds only its secret, unchanged.
        QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"secret"});
        QCOMPARE(readFile(outside + "/secret"), QByteArray("secret"));
        // Nothing named "escaped" appeared in the temp folder or the test folder.
        QVERIFY(!QFileInfo::exists(f.temp + "/escaped"));
        QVERIFY(!QFileInfo::exists(f.env.folder.filePath("escaped")));
        // Nothing of the attempt is left behind.
        QTRY_COMPARE(f.workFolders(), QStringList());
        if (change.contains("link")) { // refused before anything is downloaded
            QCOMPARE(f.server.requests.size(), 0);
        }
    }

    // A feed that offers an old release under a newer build number is not believed.
    void downgradeFeedIsRefused()
    {
        UpdateFixture f;
        AppUpdateInfo info = f.release(makeArchive(goodBundle()));
        // Signed for build 8, then offered as build 12.
        info.buildNumber = 8;
        info.signature = f.key.sign(info.signedStatement());
        info.buildNumber = 12;
        f.setFeed(200, QJsonDocument(info.toJson()).toJson());
        f.manager->checkForUpdates(true);
        QVERIFY(f.waitUntilSettled());
        // A manual check reports the bad signature and keeps nothing as available.
        QCOMPARE(f.manager->status(), UpdateCheckStatus::error(UpdateManager::signatureMessage));
        QVERIFY(!f.manager->availableUpdate());
        // The same feed checked automatically ends idle without a message.
        f.manager->checkForUpdates(false);
        QVERIFY(f.waitUntilSettled());
        QCOMPARE(f.manager->status(), UpdateCheckStatus::idle());
        QVERIFY(!f.manager->availableUpdate());
        QCOMPARE(f.server.requests.size(), 2); // the feed, twice; never the image
    }

    // A download server that never stops sending is hung up on at the limit.
    void endlessDownloadIsHungUpOn_data()
    {
        QTest::addColumn<QByteArray>("head");
        // No Content-Length, so only the bytes actually received can reach the limit.
        QTest::newRow("no length") << QByteArray("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
        // The header claims about 9 GB, above the limit; the result must still be the too-large
        // error.
        QTest::newRow("huge length") << QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 9000000000\r\n\r\n");
    }

    void endlessDownloadIsHungUpOn()
    {
        QFETCH(QByteArray, head);
        UpdateFixture f;
        // A server that sends the given head and then keeps sending.
        FloodServer flood(head);
        UpdateManager::Options options = f.options();
        // A 4 MiB limit keeps the test short.
        options.maxDownloadBytes = 4 * 1024 * 1024;
        f.replaceManager(options);
        AppUpdateInfo info = f.release(makeArchive(goodBundle()));
        info.downloadURL = QStringLiteral("http://127.0.0.1:%1/update.tar.gz").arg(flood.port());
        f.manager->downloadAndInstall(info);
        // A longer timeout, since the limit has to be reached first.
        QVERIFY(f.waitUntilSettled(20000));
        QCOMPARE(f.manager->status(), UpdateCheckStatus::error(UpdateManager::tooLargeMessage));
        // Hung up on: what was sent beyond the limit is what the socket buffers held, and what the sender
        // wrote before the main thread of a busy machine read the limit (138 MB seen under a full test run);
        // a server never hung up on would send at loopback speed for ever and never see the close.
        QTRY_VERIFY(flood.closedByPeer());
        // Allows 512 MiB beyond the limit for what was already buffered or written before the
        // hang-up.
        QVERIFY2(flood.sent() < options.maxDownloadBytes + 512 * 1024 * 1024,
                 qPrintable(QString::number(flood.sent())));
        QCOMPARE(readFile(f.installed + "/bin/varnok"), QByteArray("old program"));
        QTRY_COMPARE(f.workFolders(), QStringList());
    }

    void failedCopyRestoresTheOldBundle()
    {
        UpdateFixture f;
        UpdateManager::Options options{
            .currentBuildNumber = 10,
            .currentVersion = QStringLiteral("1.2.0"),
            .publicKey = f.key.publicKey(),
            .installedBundlePath = f.installed,
            .terminate = [&] { ++f.terminations; },
            // Gets halfway, then the disk is full.
            .copyItem =
                [](const QString&, const QString& to, QString* error) {
                    // Leaves a partial bundle at the destination, then reports failure with an
                    // error text.
                    QDir().mkpath(to + "/bin");
                    UpdateFixture::writeFile(to + "/bin/varnok", "half");
                    *error = QStringLiteral("No space left on device");
                    return false;
                },
        };
        f.manager = std::make_unique<UpdateManager>(f.env.settings(), *f.env.defaults, *f.installer, options);
        f.manager->downloadAndInstall(f.release(makeArchive(goodBundle())));
        QVERIFY(f.waitUntilSettled());
        // The copy's error text becomes the status message as it is.
        QCOMPARE(f.manager->status(), UpdateCheckStatus::error(QStringLiteral("No space left on device")));
        // The old program is back in place despite the half-written copy.
        QCOMPARE(readFile(f.installed + "/bin/varnok"), QByteArray("old program"));
        QCOMPARE(f.launches.size(), 0);
    }

    // Quitting while the new bundle is being copied: the manager waits for the copy instead of going away
    // under it, and nothing is relaunched.
    void quittingDuringAnInstallation()
    {
        UpdateFixture f;
        // Written inside copyItem and read by the test thread, hence atomic.
        std::atomic<bool> copying = false;
        UpdateManager::Options options{
            .currentBuildNumber = 10,
            .currentVersion = QStringLiteral("1.2.0"),
            .publicKey = f.key.publicKey(),
            .installedBundlePath = f.installed,
            .terminate = [&] { ++f.terminations; },
            .copyItem =
                [&](const QString&, const QString& to, QString*) {
                    copying = true;
                    // Keeps the copy in progress long enough for the manager to be destroyed
                    // during it.
                    QThread::msleep(400);
                    QDir().mkpath(to + "/bin");
                    UpdateFixture::writeFile(to + "/bin/varnok", "new program");
                    return true;
                },
        };
        f.manager = std::make_unique<UpdateManager>(f.env.settings(), *f.env.defaults, *f.installer, options);
        f.manager->downloadAndInstall(f.release(makeArchive(goodBundle())));
        // Waits until the copy has started.
        QTRY_VERIFY_WITH_TIMEOUT(copying.load(), 10000);
        // Destroying the manager mid-copy is expected to block until the copy ends.
        f.manager.reset();
        // The finished copy is already in place right after reset returns.
        QCOMPARE(readFile(f.installed + "/bin/varnok"), QByteArray("new program"));
        // Gives any queued work 100 ms to run; none of it may relaunch or terminate.
        QTest::qWait(100);
        QCOMPARE(f.launches.size(), 0);
        QCOMPARE(f.terminations, 0);
    }

    void bundleOfTheRunningProgram()
    {
        // A path of the form <name>.app/bin/<program> gives the .app folder as the bundle.
        QCOMPARE(UpdateManager::bundleOfExecutable("/opt/varnok.app/bin/varnok"),
                 QStringLiteral("/opt/varnok.app"));
        // A build output or system path with no .app folder gives an empty string.
        QCOMPARE(UpdateManager::bundleOfExecutable("/work/build/bin/varnok"), QString());
        QCOMPARE(UpdateManager::bundleOfExecutable("/usr/bin/varnok"), QString());
    }
};

// A GUI-less main, so the tests run under a core application.
QTEST_GUILESS_MAIN(tst_UpdateManager)
#include "tst_UpdateManager.moc"
