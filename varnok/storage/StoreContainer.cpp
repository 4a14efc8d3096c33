#include "StoreContainer.h"

#include "core/Clock.h"
#include "core/Logging.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTextStream>
#include <QThread>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

#include <sys/stat.h>

namespace {

const char* const companions[] = {"-wal", "-shm"};

void makePrivateFolder(const QString& path)
{
    QDir().mkpath(path);
    ::chmod(QFile::encodeName(path).constData(), 0700);
}

// Copies through a temporary file so that a half-written copy never replaces a good one.
bool copyPrivately(const QString& from, const QString& to)
{
    const QString temporary = to + QStringLiteral(".partial");
    QFile::remove(temporary);
    if (!QFile::copy(from, temporary)) {
        return false;
    }
    QFile::setPermissions(temporary, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QFile::remove(to);
    return QFile::rename(temporary, to);
}

} // namespace

StoreContainer::Paths StoreContainer::pathsFor(const QString& applicationSupport)
{
    Paths p;
    p.dataFolder = applicationSupport + QStringLiteral("/varnok");
    p.store = p.dataFolder + QStringLiteral("/varnok.store");
    p.backupFolder = p.dataFolder + QStringLiteral("/backups");
    p.backup = p.backupFolder + QStringLiteral("/varnok.store.bak");
    p.legacyStore = applicationSupport + QStringLiteral("/default.store");
    return p;
}

StoreContainer::StoreContainer(const QString& applicationSupport, FailureHandler onFailure)
    : m_paths(pathsFor(applicationSupport))
    , m_onFailure(std::move(onFailure))
{
    m_backupThread.setMaxThreadCount(1);
}

StoreContainer::~StoreContainer()
{
    waitForBackup();
}

std::unique_ptr<SqliteStore> StoreContainer::openStore(QString* error, bool* busy, int* code, int busyWaitMs)
{
    // SQLite waits for the lock itself; the loop covers a lock taken again between two of its tries (a
    // program that writes in a loop) and the checks that run before the wait is set.
    QDeadlineTimer deadline(busyWaitMs);
    for (;;) {
        auto store =
            SqliteStore::open(m_paths.store, error, busy,
                              int(std::clamp<qint64>(deadline.remainingTime(), 0, busyWaitMs)), code);
        if (store || !*busy || deadline.hasExpired()) {
            return store;
        }
        QThread::msleep(50);
    }
}

StoreContainer::Outcome StoreContainer::setup(int busyWaitMs)
{
    makePrivateFolder(m_paths.dataFolder);
    makePrivateFolder(m_paths.backupFolder);

    // A store of an earlier version is copied over once; the old file stays where it is.
    if (!QFile::exists(m_paths.store) && QFile::exists(m_paths.legacyStore)) {
        copyPrivately(m_paths.legacyStore, m_paths.store);
    }

    const bool existed = QFile::exists(m_paths.store);
    QString error;
    bool busy = false;
    int code = 0;
    m_store = openStore(&error, &busy, &code, busyWaitMs);
    if (m_store) {
        m_openedExisting = existed;
        return m_outcome = Outcome::Opened;
    }
    if (busy) {
        // In use is not damaged: nothing is moved, restored or replaced.
        qCWarning(lcStore) << "the store is locked by another program:" << m_paths.store;
        return m_outcome = Outcome::Busy;
    }

    QTextStream(stdout) << "Failed to initialize SQLite at " << m_paths.store << ": " << error << Qt::endl;
    // The signal says what kind of failure it was, not the message, which may name the file.
    if (m_onFailure) {
        m_onFailure(QStringLiteral("open"), code, QStringLiteral("SQLite.init"));
    }

    if (QFile::exists(m_paths.store)) {
        moveAside();
    }
    if (restoreBackup()) {
        m_store = SqliteStore::open(m_paths.store, &error);
        if (m_store) {
            return m_outcome = Outcome::RestoredBackup;
        }
        moveAside();
    }
    // No usable backup: a new, empty store in the same place keeps this run's clips.
    m_store = SqliteStore::open(m_paths.store, &error);
    if (m_store) {
        return m_outcome = Outcome::CreatedEmpty;
    }
    m_store = SqliteStore::openInMemory(&error);
    return m_outcome = m_store ? Outcome::InMemory : Outcome::Failed;
}

QFuture<bool> StoreContainer::refreshBackup(bool truncateLog)
{
    return QtConcurrent::run(&m_backupThread, [paths = m_paths, truncateLog] {
        QString error;
        // After a deletion the log still holds the deleted clips' pages: everything goes into the main
        // file, whose deleted cells are zeroed, and the log is emptied.
        if (truncateLog && !SqliteStore::truncateLog(paths.store, &error)) {
            qCWarning(lcStore) << "could not empty the log:" << error;
        }
        if (!SqliteStore::backUp(paths.store, paths.backup, &error)) {
            qCWarning(lcStore) << "could not refresh the backup:" << error;
            return false;
        }
        // The copy holds everything committed; log files of an older backup beside it would be replayed
        // into it on a restore.
        for (const char* suffix : companions) {
            QFile::remove(paths.backup.chopped(4) + QLatin1String(suffix) + QStringLiteral(".bak"));
        }
        return true;
    });
}

void StoreContainer::scrubAfterDeletion()
{
    if (m_store && !m_store->isInMemory()) {
        refreshBackup(true);
    }
}

void StoreContainer::waitForBackup()
{
    m_backupThread.waitForDone();
}

void StoreContainer::moveAside()
{
    // The log and shared-memory files belong to the damaged file: left beside a restored store, SQLite would
    // replay that log into it. They move aside with it.
    // Never over an earlier damaged copy: it may be all that is left of someone's history.
    qint64 seconds = Clock::shared().now().toSecsSinceEpoch();
    QString aside;
    do {
        aside = m_paths.store + QStringLiteral(".corrupted_") + QString::number(seconds++);
    } while (QFile::exists(aside));
    QFile::rename(m_paths.store, aside);
    for (const char* suffix : companions) {
        const QString companion = m_paths.store + QLatin1String(suffix);
        if (QFile::exists(companion)) {
            QFile::remove(aside + QLatin1String(suffix));
            QFile::rename(companion, aside + QLatin1String(suffix));
        }
    }
}

bool StoreContainer::restoreBackup()
{
    if (!QFile::exists(m_paths.backup)) {
        return false;
    }
    if (!copyPrivately(m_paths.backup, m_paths.store)) {
        return false;
    }
    for (const char* suffix : companions) {
        const QString backup = m_paths.backup.chopped(4) + QLatin1String(suffix) + QStringLiteral(".bak");
        if (QFile::exists(backup)) {
            copyPrivately(backup, m_paths.store + QLatin1String(suffix));
        }
    }
    return true;
}
