/*
 * Keeps clips and pinboards in an SQLite file, or in memory. open and openInMemory make the
 * connection, and prepare checks it and sets it up. insert, update and remove only record one
 * change per object in the pending maps, and save writes them all in one IMMEDIATE transaction.
 * removeMany of two or more clips deletes their rows on a one-thread pool through its own
 * connection. While such a deletion runs, save only marks itself waiting, and finishRemovals
 * queues failed deletions again and runs that save. backUp and truncateLog open connections of
 * their own from a path.
 */
#include "SqliteStatement.h"

#include "core/Logging.h"

#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace SqliteFiles;

namespace {

// Every statement uses IF NOT EXISTS, so prepare runs it on each open, inside its transaction,
// without touching tables that already hold rows; createdAt holds seconds since the epoch as REAL.
const char* const schema = R"sql(
CREATE TABLE IF NOT EXISTS Metadata (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS DeckItem (
    id TEXT PRIMARY KEY NOT NULL,
    contentHash TEXT NOT NULL,
    kindRaw TEXT NOT NULL,
    previewText TEXT NOT NULL,
    rawText TEXT,
    payloadFilename TEXT,
    thumbnailFilename TEXT,
    payloadSizeBytes INTEGER NOT NULL,
    sourceAppBundleID TEXT NOT NULL,
    sourceAppName TEXT NOT NULL,
    headerTintHex TEXT NOT NULL,
    metadataSubtitle TEXT NOT NULL,
    urlTitle TEXT,
    urlDomain TEXT,
    urlHeroImageFilename TEXT,
    createdAt REAL NOT NULL,
    isPinned INTEGER NOT NULL,
    pinboardID TEXT
);
CREATE INDEX IF NOT EXISTS DeckItem_createdAt ON DeckItem (createdAt);
CREATE TABLE IF NOT EXISTS Pinboard (
    id TEXT PRIMARY KEY NOT NULL,
    title TEXT NOT NULL,
    emoji TEXT NOT NULL,
    badgeColorHex TEXT NOT NULL,
    createdAt REAL NOT NULL
);
)sql";

// Ids are stored as upper-case UUID text without braces; the write and delete statements all bind
// this same form, so a row's id always matches the one it was written with.
QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Milliseconds divided by 1000 with the fraction kept: 1500 ms is stored as 1.5, and fromSeconds
// rounds it back to the millisecond.
double secondsSinceEpoch(const QDateTime& time)
{
    return double(time.toMSecsSinceEpoch()) / 1000.0;
}

} // namespace

// A background deletion in flight. The clips are kept so that, should it fail, they can be queued
// again with remove() on the main connection.
struct SqliteStore::Removal {
    DeckItemList items;
    QFuture<QString> result; // the error, empty when the deletion committed
};

// The store owns db from here on, and the destructor closes it; m_receiver is the context in which
// the continuations of background deletions run.
SqliteStore::SqliteStore(sqlite3* db, bool inMemory, QString path)
    : m_db(db)
    , m_inMemory(inMemory)
    , m_path(std::move(path))
    , m_receiver(std::make_unique<QObject>())
{
    // One thread: deletions commit in the order they were queued, which finishRemovals relies on
    // when it takes results from the front.
    m_removalThread.setMaxThreadCount(1);
}

SqliteStore::~SqliteStore()
{
    // Background deletions finish first, so a failed one is queued again before the final save
    // writes it together with whatever else is still pending.
    waitForBackgroundWork();
    if (hasPendingChanges()) {
        save();
    }
    // Every cached statement is finalised before the close, so the connection is really closed
    // rather than kept alive by open statements.
    for (sqlite3_stmt* statement : std::as_const(m_statements)) {
        sqlite3_finalize(statement);
    }
    sqlite3_close_v2(m_db);
}

// The out-parameters are reset first so that they report only this call's failure; everything
// after the open itself (checks, journal mode, schema) is done by prepare.
std::unique_ptr<SqliteStore> SqliteStore::open(const QString& path, QString* error, bool* busy,
                                               int openTimeoutMs, int* code, Schema schema,
                                               bool* schemaMissing, Integrity integrity)
{
    if (busy) {
        *busy = false;
    }
    if (code) {
        *code = 0;
    }
    // No descriptor of our own on the store file, not even for a moment: closing any descriptor of a file
    // drops every POSIX lock the process holds on it, those of SQLite's connections (another thread may be
    // reading the history) included. SQLite creates the file; a new one is made owner-only before anything
    // is written to it, and SQLite gives the -wal and -shm companions the file's permissions.
    const QByteArray native = QFile::encodeName(path);
    struct stat before {};
    // Whether the file was there before SQLite may create it decides below whether it must be made
    // owner-only.
    const bool existed = ::stat(native.constData(), &before) == 0;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(native.constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // db is null only when SQLite could not even allocate a connection; otherwise it carries
        // the error message and must still be closed.
        if (error) {
            *error =
                db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("cannot create the store file");
        }
        sqlite3_close_v2(db);
        return nullptr;
    }
    // SQLite has created the file, empty, with the process's default permissions.
    if (!existed) {
        // Only a file this call created is changed; an existing file keeps the permissions it has.
        if (::chmod(native.constData(), 0600) != 0) {
            if (error) {
                *error = QStringLiteral("cannot make the store file private");
            }
            sqlite3_close_v2(db);
            return nullptr;
        }
    }
    return prepare(db, false, path, error, busy, openTimeoutMs, code, schema, schemaMissing, integrity);
}

// A database private to this connection: there is no file to lock, make owner-only or check, and
// prepare skips WAL mode for it.
std::unique_ptr<SqliteStore> SqliteStore::openInMemory(QString* error)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
        if (error) {
            *error = QString::fromUtf8(sqlite3_errmsg(db));
        }
        sqlite3_close_v2(db);
        return nullptr;
    }
    return prepare(db, true, {}, error, nullptr, busyTimeoutMs, nullptr);
}

// The store object is made first, so each early return destroys it and closes db. The order is:
// open timeout, optional quick check, schema presence, journal mode, then tables and version
// inside one IMMEDIATE transaction.
std::unique_ptr<SqliteStore> SqliteStore::prepare(sqlite3* db, bool inMemory, const QString& path,
                                                  QString* error, bool* busy, int openTimeoutMs, int* code,
                                                  Schema schemaPolicy, bool* schemaMissing,
                                                  Integrity integrity)
{
    if (schemaMissing) {
        *schemaMissing = false;
    }
    std::unique_ptr<SqliteStore> store(new SqliteStore(db, inMemory, path));
    // An empty message means the failure is SQLite's own: the text, busy flag and extended code
    // are then taken from the connection. A message of its own sets only the error.
    auto fail = [&](const QString& what) -> std::unique_ptr<SqliteStore> {
        if (error) {
            *error = what.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(db)) : what;
        }
        if (busy && what.isEmpty()) {
            *busy = isBusy(db);
        }
        if (code && what.isEmpty()) {
            *code = sqlite3_extended_errcode(db);
        }
        return nullptr;
    };
    // The open timeout covers only this setup; the store's usual busyTimeoutMs replaces it once
    // the setup has committed.
    sqlite3_busy_timeout(db, openTimeoutMs);
    // A file that is not a database fails here already.
    if (integrity == Integrity::check) {
        // For a sound file the first row is "ok"; otherwise it is the first problem found,
        // reported as the failure. No verdict at all is an SQLite error, such as a busy file.
        const std::optional<QString> verdict = quickCheck(db);
        if (!verdict) {
            return fail({});
        }
        if (*verdict != QLatin1String("ok")) {
            return fail(QStringLiteral("integrity check failed: %1").arg(*verdict));
        }
    }
    // Checked before anything is written: an emptied file opens as a valid, empty database.
    if (schemaPolicy == Schema::mustExist && !holdsSchema(db)) {
        // holdsSchema also fails when another connection holds a lock. That case is reported as
        // busy, with SQLite's own error, rather than as a file without a store.
        if (busy) {
            *busy = isBusy(db);
        }
        if (busy && *busy) {
            return fail({});
        }
        if (schemaMissing) {
            *schemaMissing = true;
        }
        return fail(QStringLiteral("the file holds no clip store (no tables or no schema version)"));
    }
    // WAL with synchronous=NORMAL: a committed change survives a crash of the application.
    if (!inMemory && !store->exec("PRAGMA journal_mode=WAL")) {
        return fail({});
    }
    // Deleted clips are overwritten, not just unlinked from the tree: a secret deleted in the drawer must not
    // stay readable in the file (some builds of SQLite do this by default, others do not).
    if (!store->exec("PRAGMA secure_delete=ON") || !store->exec("PRAGMA synchronous=NORMAL") ||
        !store->exec("BEGIN IMMEDIATE") || !store->exec(schema)) {
        return fail({});
    }
    {
        // A file recording another version is refused. The rollback also undoes any tables this
        // open just created. A new file has no record yet and passes.
        Statement version(db, "SELECT value FROM Metadata WHERE key = 'schemaVersion'");
        if (version.ok() && version.step() == SQLITE_ROW && version.text(0) != schemaVersion) {
            store->exec("ROLLBACK");
            return fail(QStringLiteral("unknown schema version %1").arg(version.text(0)));
        }
    }
    {
        // OR IGNORE leaves an existing record untouched, so only a file without one gets the
        // current version.
        Statement record(db, "INSERT OR IGNORE INTO Metadata (key, value) VALUES ('schemaVersion', ?1)");
        record.bind(1, schemaVersion);
        if (!record.ok() || record.step() != SQLITE_DONE) {
            store->exec("ROLLBACK");
            return fail({});
        }
    }
    if (!store->exec("COMMIT")) {
        return fail({});
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    return store;
}

// Only the first row is read. Nothing is returned when the statement cannot be prepared or yields
// no row, and the cause is left in the connection's error.
std::optional<QString> SqliteStore::quickCheck(sqlite3* db)
{
    Statement check(db, "PRAGMA quick_check");
    if (!check.ok() || check.step() != SQLITE_ROW) {
        return std::nullopt;
    }
    return check.text(0);
}

// Copies the store to backupPath through backupPath.partial: VACUUM INTO on a read-only
// connection, then fsync, then a rename over the target. A crash leaves the old backup or the new
// one, never half of one. fail closes the connection and removes the partial file.
bool SqliteStore::backUp(const QString& storePath, const QString& backupPath, QString* error,
                         const QString& previousPath)
{
    const QByteArray temporary = QFile::encodeName(backupPath + QStringLiteral(".partial"));
    const QByteArray target = QFile::encodeName(backupPath);
    sqlite3* db = nullptr;
    auto fail = [&](const QString& what) {
        if (error) {
            *error = what.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(db)) : what;
        }
        sqlite3_close_v2(db);
        ::unlink(temporary.constData());
        return false;
    };
    if (sqlite3_open_v2(QFile::encodeName(storePath).constData(), &db,
                        SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        return fail({});
    }
    sqlite3_busy_timeout(db, busyTimeoutMs);
    // The copy must start empty; creating it ourselves makes it owner-only from the first byte.
    ::unlink(temporary.constData());
    // O_EXCL after the unlink: the file is created by this call, not opened from something left at
    // that name.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        return fail(QStringLiteral("cannot create %1").arg(QFile::decodeName(temporary)));
    }
    ::close(fd);
    {
        // One read transaction: a consistent copy of everything committed, without the free pages.
        Statement vacuum(db, "VACUUM INTO ?1");
        vacuum.bind(1, QFile::decodeName(temporary));
        if (!vacuum.ok() || vacuum.step() != SQLITE_DONE) {
            return fail({});
        }
    }
    sqlite3_close_v2(db);
    db = nullptr;
    // SQLite does not sync what VACUUM INTO writes; the copy must be on disk before it replaces the old one.
    const int written = ::open(temporary.constData(), O_RDONLY | O_CLOEXEC);
    const bool synced = written >= 0 && ::fsync(written) == 0;
    if (written >= 0) {
        ::close(written);
    }
    if (!synced) {
        return fail(QStringLiteral("cannot write %1").arg(backupPath));
    }
    // Keeping the previous backup is asked for only when previousPath is given. When no backup
    // exists yet there is nothing to keep, and that is not a failure.
    if (!previousPath.isEmpty() && ::access(target.constData(), F_OK) == 0 &&
        ::rename(target.constData(), QFile::encodeName(previousPath).constData()) != 0) {
        return fail(QStringLiteral("cannot keep the previous backup as %1").arg(previousPath));
    }
    // The rename swaps the new copy in at once, so backupPath never names a partly written file.
    if (::rename(temporary.constData(), target.constData()) != 0) {
        return fail(QStringLiteral("cannot write %1").arg(backupPath));
    }
    return true;
}

// On a connection of its own, it checkpoints the WAL into the main file and truncates the log to
// zero bytes. The longer timeout lets it wait for other connections. secure_delete is set again
// because each connection has its own setting.
bool SqliteStore::truncateLog(const QString& storePath, QString* error)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(QFile::encodeName(storePath).constData(), &db,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK;
    if (ok) {
        sqlite3_busy_timeout(db, 5 * busyTimeoutMs);
        ok = sqlite3_exec(db, "PRAGMA secure_delete=ON; PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr,
                          nullptr) == SQLITE_OK;
    }
    if (!ok && error) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_close_v2(db);
    return ok;
}

// Estimated from modification times: the later of the main file and its -wal companion, since in
// WAL mode commits land in the log until a checkpoint. Nothing for a store in memory, or when
// neither file exists.
std::optional<QDateTime> SqliteStore::lastCommitTime() const
{
    if (m_inMemory) {
        return std::nullopt;
    }
    QDateTime latest;
    for (const QString& file : {m_path, m_path + QStringLiteral("-wal")}) {
        const QDateTime modified = QFileInfo(file).lastModified();
        if (modified.isValid() && (!latest.isValid() || modified > latest)) {
            latest = modified;
        }
    }
    return latest.isValid() ? std::optional<QDateTime>(latest) : std::nullopt;
}

// The first call for a statement prepares it as persistent and keeps it. A failed prepare leaves a
// null entry that is tried again next time, and Statement::ok() reports it to the caller.
sqlite3_stmt* SqliteStore::cached(const char* sql)
{
    sqlite3_stmt*& statement = m_statements[sql];
    if (!statement) {
        sqlite3_prepare_v3(m_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    }
    return statement;
}

// Runs one or more statements. On failure it keeps SQLite's message, or the connection's error
// when there is none, in m_lastError and returns false.
bool SqliteStore::exec(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        m_lastError = QString::fromUtf8(message ? message : sqlite3_errmsg(m_db));
        sqlite3_free(message);
        return false;
    }
    return true;
}

bool SqliteStore::checkpoint()
{
    // A store in memory has no log to truncate, so it counts as done.
    return m_inMemory || exec("PRAGMA wal_checkpoint(TRUNCATE)");
}

void SqliteStore::insert(const DeckItemPtr& item)
{
    // The map keeps one change per object, so the latest call wins: a remove after an insert
    // leaves only a Delete, and an update after it a Write again.
    m_pendingItems.insert(item.get(), {item, Change::Write});
}

void SqliteStore::update(const DeckItemPtr& item)
{
    m_pendingItems.insert(item.get(), {item, Change::Write});
}

void SqliteStore::remove(const DeckItemPtr& item)
{
    m_pendingItems.insert(item.get(), {item, Change::Delete});
    m_deletedIds.append(uuidText(item->id()));
}

// Two or more clips of a file store are deleted on m_removalThread through a connection of their
// own, so the calling thread does not wait on that transaction.
void SqliteStore::removeMany(const DeckItemList& items)
{
    if (m_inMemory || items.size() < 2) {
        // A store in memory has no file another connection could reach; one clip is quicker here.
        StoreContext::removeMany(items);
        return;
    }
    QStringList ids;
    ids.reserve(items.size());
    for (const DeckItemPtr& item : items) {
        // A change still pending for a clip that goes would write it back after the deletion.
        m_pendingItems.remove(item.get());
        ids.append(uuidText(item->id()));
    }
    m_deletedIds += ids;
    auto removal = std::make_shared<Removal>();
    removal->items = items;
    removal->result = QtConcurrent::run(&m_removalThread, &SqliteStore::removeRows, m_path, ids);
    // The value passed is ignored; finishRemovals reads every result in queue order. Bound to
    // m_receiver, which the store owns, so it cannot run for a destroyed store.
    removal->result.then(m_receiver.get(), [this](const QString&) { finishRemovals(); });
    m_removals.append(removal);
}

// Runs on the background thread with only its arguments and touches no member. It deletes all ids
// in one IMMEDIATE transaction, returns an empty string when that committed, and otherwise returns
// SQLite's message after rolling back.
QString SqliteStore::removeRows(const QString& path, const QStringList& ids)
{
    sqlite3* db = nullptr;
    QString error;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) == SQLITE_OK) {
        // Away from the interface a longer wait for another program's lock costs nothing.
        sqlite3_busy_timeout(db, 5 * busyTimeoutMs);
        bool ok = sqlite3_exec(db, "PRAGMA secure_delete=ON; BEGIN IMMEDIATE", nullptr, nullptr, nullptr) ==
                  SQLITE_OK;
        {
            Statement remove(db, "DELETE FROM DeckItem WHERE id = ?1");
            ok = ok && remove.ok();
            for (qsizetype i = 0; ok && i < ids.size(); ++i) {
                remove.bind(1, ids.at(i));
                ok = remove.step() == SQLITE_DONE;
                // The reset lets the same statement step again for the next id; Statement's
                // destructor finalises it.
                sqlite3_reset(remove.stmt);
            }
        }
        ok = ok && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        if (!ok) {
            error = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    } else {
        error = QString::fromUtf8(sqlite3_errmsg(db));
    }
    sqlite3_close_v2(db);
    return error;
}

// It takes finished deletions from the front only and stops at the first one still running. With A
// failed and B still running, A's clips are queued with remove(), and the save waits for B's
// continuation. A waiting save runs only once no deletion is left.
void SqliteStore::finishRemovals()
{
    bool finished = false;
    while (!m_removals.isEmpty() && m_removals.first()->result.isFinished()) {
        const auto removal = m_removals.takeFirst();
        const QString error = removal->result.result();
        if (!error.isEmpty()) {
            // Done again, on this connection, by the save below.
            m_lastError = error;
            for (const DeckItemPtr& item : std::as_const(removal->items)) {
                remove(item);
            }
            m_saveWaiting = true;
        }
        finished = true;
    }
    if (finished && m_removals.isEmpty() && m_saveWaiting) {
        m_saveWaiting = false;
        save();
    }
}

void SqliteStore::waitForBackgroundWork()
{
    // Blocks until the pool is idle, then handles the results at once, without waiting for the
    // queued continuations.
    m_removalThread.waitForDone();
    finishRemovals();
}

void SqliteStore::insertBoard(const PinboardPtr& board)
{
    // Boards follow the same rule as clips: one change per object, and the latest wins; there is
    // no background path for boards.
    m_pendingBoards.insert(board.get(), {board, Change::Write});
}

void SqliteStore::updateBoard(const PinboardPtr& board)
{
    m_pendingBoards.insert(board.get(), {board, Change::Write});
}

void SqliteStore::removeBoard(const PinboardPtr& board)
{
    m_pendingBoards.insert(board.get(), {board, Change::Delete});
}

// INSERT OR REPLACE keyed on id, so a clip that already has a row is replaced whole; insert and
// update both end here. Bindings follow the schema's column order, and absent optional fields bind
// NULL.
bool SqliteStore::writeItem(const DeckItem& item)
{
    Statement write(
        cached("INSERT OR REPLACE INTO DeckItem (id, contentHash, kindRaw, previewText, rawText, "
               "payloadFilename, thumbnailFilename, payloadSizeBytes, sourceAppBundleID, sourceAppName, "
               "headerTintHex, metadataSubtitle, urlTitle, urlDomain, urlHeroImageFilename, createdAt, "
               "isPinned, pinboardID) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, "
               "?14, ?15, ?16, ?17, ?18)"));
    if (!write.ok()) {
        return false;
    }
    write.bind(1, uuidText(item.id()));
    write.bind(2, item.contentHash());
    write.bind(3, item.kindRaw());
    write.bind(4, item.previewText());
    write.bind(5, item.rawText());
    write.bind(6, item.payloadFilename());
    write.bind(7, item.thumbnailFilename());
    write.bind(8, item.payloadSizeBytes());
    write.bind(9, item.sourceAppBundleID());
    write.bind(10, item.sourceAppName());
    write.bind(11, item.headerTintHex());
    write.bind(12, item.metadataSubtitle());
    write.bind(13, item.urlTitle());
    write.bind(14, item.urlDomain());
    write.bind(15, item.urlHeroImageFilename());
    write.bind(16, secondsSinceEpoch(item.createdAt()));
    write.bind(17, qint64(item.isPinned() ? 1 : 0));
    // Written in the same form as Pinboard.id, so the text matches the board's row.
    write.bind(18, item.pinboardID() ? std::optional<QString>(uuidText(*item.pinboardID())) : std::nullopt);
    return write.step() == SQLITE_DONE;
}

bool SqliteStore::writeBoard(const Pinboard& board)
{
    Statement write(cached("INSERT OR REPLACE INTO Pinboard (id, title, emoji, badgeColorHex, createdAt) "
                           "VALUES (?1, ?2, ?3, ?4, ?5)"));
    if (!write.ok()) {
        return false;
    }
    write.bind(1, uuidText(board.id()));
    write.bind(2, board.title());
    write.bind(3, board.emoji());
    write.bind(4, board.badgeColorHex());
    write.bind(5, secondsSinceEpoch(board.createdAt()));
    return write.step() == SQLITE_DONE;
}

// sql must have one parameter, ?1, for the id; it is cached like the write statements.
bool SqliteStore::deleteRow(const char* sql, const QUuid& id)
{
    Statement remove(cached(sql));
    if (!remove.ok()) {
        return false;
    }
    remove.bind(1, uuidText(id));
    return remove.step() == SQLITE_DONE;
}

// Clips go first, then boards, and the first failure stops both loops. While a background deletion
// runs, this only marks a save as waiting and reports success; finishRemovals saves once all
// deletions are done.
bool SqliteStore::save()
{
    if (m_pendingItems.isEmpty() && m_pendingBoards.isEmpty()) {
        return true;
    }
    if (!m_removals.isEmpty()) {
        // A deletion is committing on its own connection; these changes follow it.
        m_saveWaiting = true;
        return true;
    }
    if (!exec("BEGIN IMMEDIATE")) {
        return false;
    }
    bool ok = true;
    for (auto it = m_pendingItems.cbegin(); ok && it != m_pendingItems.cend(); ++it) {
        ok = it->second == Change::Write ? writeItem(*it->first)
                                         : deleteRow("DELETE FROM DeckItem WHERE id = ?1", it->first->id());
    }
    for (auto it = m_pendingBoards.cbegin(); ok && it != m_pendingBoards.cend(); ++it) {
        ok = it->second == Change::Write ? writeBoard(*it->first)
                                         : deleteRow("DELETE FROM Pinboard WHERE id = ?1", it->first->id());
    }
    // Any failure rolls back and keeps both maps for the next try. m_outOfSpace is set when SQLite
    // reports SQLITE_FULL or the system ENOSPC or EDQUOT, and a successful save clears it.
    if (!ok || !exec("COMMIT")) {
        m_lastError = QString::fromUtf8(sqlite3_errmsg(m_db));
        const int systemError = sqlite3_system_errno(m_db);
        m_outOfSpace = (sqlite3_extended_errcode(m_db) & 0xff) == SQLITE_FULL || systemError == ENOSPC ||
                       systemError == EDQUOT;
        exec("ROLLBACK");
        return false; // the changes stay pending for the next save
    }
    m_pendingItems.clear();
    m_pendingBoards.clear();
    m_outOfSpace = false;
    return true;
}

// Counts pending writes only, since a pending deletion is no unsaved clip: after insert A, update
// B and remove C, the count is 2.
qsizetype SqliteStore::unsavedItemCount() const
{
    return std::count_if(m_pendingItems.cbegin(), m_pendingItems.cend(),
                         [](const auto& change) { return change.second == Change::Write; });
}
