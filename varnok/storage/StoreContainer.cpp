#include "StoreContainer.h"

#include "core/Clock.h"
#include "core/Logging.h"
#include "core/ThreadPriority.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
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

// A fresh backup holds everything committed; log files of an older backup beside it would be replayed into it
// on a restore.
void removeOldLogs(const StoreContainer::Paths& paths)
{
    for (const char* suffix : companions) {
        QFile::remove(paths.backup.chopped(4) + QLatin1String(suffix) + QStringLiteral(".bak"));
    }
}

} // namespace

StoreContainer::Paths StoreContainer::pathsFor(const QString& applicationSupport)
{
    Paths p;
    p.dataFolder = applicationSupport + QStringLiteral("/varnok");
    p.store = p.dataFolder + QStringLiteral("/varnok.store");
    p.backupFolder = p.dataFolder + QStringLiteral("/backups");
    p.backup = p.backupFolder + QStringLiteral("/varnok.store.bak");
    p.previousBackup = p.backupFolder + QStringLiteral("/varnok.store.previous.bak");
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

QString StoreContainer::fileStamp() const
{
    // An empty log is no log: SQLite makes one for any connection, a reading one too.
    const QFileInfo store(m_paths.store);
    const QFileInfo log(m_paths.store + QStringLiteral("-wal"));
    const auto stamp = [](const QFileInfo& file) {
        return file.size() > 0
                   ? QStringLiteral("%1@%2").arg(file.size()).arg(file.lastModified().toMSecsSinceEpoch())
                   : QStringLiteral("0");
    };
    return stamp(store) + u';' + stamp(log);
}

void StoreContainer::checkAhead(HistoryReader& history)
{
    m_stampAhead = fileStamp();
    m_checkingAhead = &history;
    history.checkAhead(m_paths.store);
}

std::unique_ptr<SqliteStore> StoreContainer::openStore(QString* error, bool* busy, int* code, int busyWaitMs,
                                                       SqliteStore::Schema schema, bool* schemaMissing,
                                                       SqliteStore::Integrity integrity)
{
    // SQLite waits for the lock itself; the loop covers a lock taken again between two of its tries (a
    // program that writes in a loop) and the checks that run before the wait is set.
    QDeadlineTimer deadline(busyWaitMs);
    for (;;) {
        auto store = SqliteStore::open(m_paths.store, error, busy,
                                       int(std::clamp<qint64>(deadline.remainingTime(), 0, busyWaitMs)), code,
                                       schema, schemaMissing, integrity);
        if (store || !*busy || deadline.hasExpired()) {
            return store;
        }
        QThread::msleep(50);
    }
}

QStringList StoreContainer::generationsWithClips() const
{
    QStringList found;
    for (const QString& generation : {m_paths.backup, m_paths.previousBackup}) {
        const auto census = SqliteStore::census(generation, false);
        if (census && census->clips > 0) {
            found.append(generation);
        }
    }
    return found;
}

std::optional<StoreContainer::MissingStore> StoreContainer::missingStoreWithBackup() const
{
    if (QFile::exists(m_paths.store) || QFile::exists(m_paths.legacyStore)) {
        return std::nullopt;
    }
    for (const QString& generation : {m_paths.backup, m_paths.previousBackup}) {
        if (const auto census = SqliteStore::census(generation); census && census->clips > 0) {
            return MissingStore{generation, QFileInfo(generation).lastModified(), census->clips};
        }
    }
    return std::nullopt;
}

bool StoreContainer::restoreMissingStore(const MissingStore& missing)
{
    makePrivateFolder(m_paths.dataFolder);
    if (QFile::exists(m_paths.store) || !restoreBackup(missing.generation)) {
        return false;
    }
    qCWarning(lcStore) << "the missing clip history was restored from" << missing.generation;
    return true;
}

std::optional<QSet<QString>> StoreContainer::mediaNamedByBackups(const Paths& paths)
{
    QSet<QString> named;
    for (const QString& generation : {paths.backup, paths.previousBackup}) {
        const auto names = SqliteStore::mediaNames(generation);
        if (!names) {
            return std::nullopt;
        }
        named.unite(*names);
    }
    return named;
}

StoreContainer::Outcome StoreContainer::setup(int busyWaitMs)
{
    makePrivateFolder(m_paths.dataFolder);
    makePrivateFolder(m_paths.backupFolder);
    m_setAside.clear();

    // A store of an earlier version is copied over once; the old file stays where it is.
    if (!QFile::exists(m_paths.store) && QFile::exists(m_paths.legacyStore)) {
        copyPrivately(m_paths.legacyStore, m_paths.store);
    }

    // Only a check that passed spares the one at opening; any other outcome is found again there.
    HistoryReader* const ahead = std::exchange(m_checkingAhead, nullptr);
    const bool checked = ahead && ahead->takeCheckAhead();
    // What was read ahead serves only the file that opens as it was checked; another program may have
    // written while we waited for its lock.
    const auto keepReadAhead = qScopeGuard([&] {
        if (ahead && !(m_outcome == Outcome::Opened && checked && fileStamp() == m_stampAhead)) {
            ahead->dropReadAhead();
        }
    });
    const bool existed = QFile::exists(m_paths.store);
    // A file of ours that lost its tables (emptied by a crash, a sync tool or a mistaken command) opens as
    // a valid, empty database. While a backup still holds clips, that is damage, not a new history.
    const QStringList rescue = existed ? generationsWithClips() : QStringList();
    QString error;
    bool busy = false;
    bool schemaMissing = false;
    int code = 0;
    m_store = openStore(&error, &busy, &code, busyWaitMs,
                        rescue.isEmpty() ? SqliteStore::Schema::create : SqliteStore::Schema::mustExist,
                        &schemaMissing,
                        checked ? SqliteStore::Integrity::checkedAlready : SqliteStore::Integrity::check);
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
        m_onFailure(schemaMissing ? QStringLiteral("missingSchema") : QStringLiteral("open"), code,
                    QStringLiteral("SQLite.init"));
    }

    if (QFile::exists(m_paths.store)) {
        moveAside();
    }
    // The newest generation that holds clips first; an empty but sound backup still beats nothing.
    QStringList generations = schemaMissing ? rescue : generationsWithClips();
    for (const QString& generation : {m_paths.backup, m_paths.previousBackup}) {
        if (!generations.contains(generation) && QFile::exists(generation)) {
            generations.append(generation);
        }
    }
    for (const QString& generation : std::as_const(generations)) {
        const QDateTime taken = QFileInfo(generation).lastModified();
        if (!restoreBackup(generation)) {
            continue;
        }
        m_store = SqliteStore::open(m_paths.store, &error, nullptr, SqliteStore::busyTimeoutMs, nullptr,
                                    SqliteStore::Schema::mustExist);
        if (m_store) {
            qCWarning(lcStore) << "the clip history was restored from" << generation;
            m_restoredBackupTime = taken;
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

QFuture<bool> StoreContainer::refreshBackup()
{
    return QtConcurrent::run(&m_backupThread, [paths = m_paths] {
        ThreadPriority::yieldToForeground(); // nobody waits for a backup
        const auto store = SqliteStore::census(paths.store);
        const auto backup = SqliteStore::census(paths.backup);
        if (!store) {
            qCWarning(lcStore) << "could not refresh the backup: the store cannot be read";
            return false;
        }
        // One launch that found its store emptied must not take the last copy of the history with it.
        if (store->clips == 0 && backup && backup->clips > 0) {
            qCWarning(lcStore) << "the backup is kept as it is: the store holds no clips, the backup"
                               << backup->clips;
            return false;
        }
        // An empty backup never replaces the previous generation.
        const bool keepPrevious = backup && backup->clips > 0;
        QString error;
        if (!SqliteStore::backUp(paths.store, paths.backup, &error,
                                 keepPrevious ? paths.previousBackup : QString())) {
            qCWarning(lcStore) << "could not refresh the backup:" << error;
            return false;
        }
        removeOldLogs(paths);
        return true;
    });
}

void StoreContainer::scrubAfterDeletion()
{
    if (!m_store || m_store->isInMemory()) {
        return;
    }
    (void)QtConcurrent::run(&m_backupThread, [paths = m_paths, deleted = m_store->takeDeletedIds()] {
        ThreadPriority::yieldToForeground();
        QString error;
        // The log still holds the deleted clips' pages: everything goes into the main file, whose deleted
        // cells are zeroed, and the log is emptied.
        if (!SqliteStore::truncateLog(paths.store, &error)) {
            qCWarning(lcStore) << "could not empty the log:" << error;
        }
        if (!SqliteStore::backUp(paths.store, paths.backup, &error)) {
            qCWarning(lcStore) << "could not refresh the backup:" << error;
        } else {
            removeOldLogs(paths);
        }
        // The previous generation is older than the deletion: the deleted clips go from it too.
        if (!deleted.isEmpty() && QFile::exists(paths.previousBackup)) {
            error = SqliteStore::removeRows(paths.previousBackup, deleted);
            if (!error.isEmpty()) {
                qCWarning(lcStore) << "could not delete the clips from the previous backup:" << error;
            }
        }
    });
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
    if (QFile::rename(m_paths.store, aside)) {
        m_setAside.append(aside);
    }
    for (const char* suffix : companions) {
        const QString companion = m_paths.store + QLatin1String(suffix);
        if (QFile::exists(companion)) {
            QFile::remove(aside + QLatin1String(suffix));
            QFile::rename(companion, aside + QLatin1String(suffix));
        }
    }
}

bool StoreContainer::restoreBackup(const QString& generation)
{
    if (!QFile::exists(generation) || !copyPrivately(generation, m_paths.store)) {
        return false;
    }
    for (const char* suffix : companions) {
        const QString log = generation.chopped(4) + QLatin1String(suffix) + QStringLiteral(".bak");
        if (QFile::exists(log)) {
            copyPrivately(log, m_paths.store + QLatin1String(suffix));
        }
    }
    return true;
}
