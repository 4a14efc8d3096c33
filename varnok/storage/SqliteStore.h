#pragma once

#include "StoreContext.h"

#include <QDateTime>
#include <QFuture>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

struct sqlite3;
struct sqlite3_stmt;

// The clip store: one SQLite database in WAL mode with the tables DeckItem and Pinboard, whose columns are
// the attribute names. save() commits every pending change in one transaction.
class SqliteStore : public StoreContext {
public:
    static inline const QString schemaVersion = QStringLiteral("1.0.0");

    // How long a connection waits for another program's lock before a statement gives up.
    static constexpr int busyTimeoutMs = 2000;

    // What opening does with a file that lacks the tables and the schema version: makes them (a new store),
    // or refuses it as damaged, writing nothing (an emptied file where a backup still holds clips).
    enum class Schema { create, mustExist };
    // Whether opening checks the file's integrity, or it was just checked (passesCheck) and is not again.
    enum class Integrity { check, checkedAlready };

    // What a store file holds, read without changing it.
    struct Census {
        bool hasSchema = false; // the tables and the schema version are there
        qint64 clips = 0;
    };

    // Opens (creating when missing, owner-only) and checks a store file; nothing, with `error` set, when the
    // file is not a usable store. `busy` tells a store that another program holds locked (it may be
    // perfectly healthy) from a damaged one; opening waits up to `openTimeoutMs` for such a lock.
    // `code` is SQLite's result code of the failure (0 when it was not SQLite's).
    // With Schema::mustExist, a file without the schema fails with `schemaMissing` set.
    static std::unique_ptr<SqliteStore> open(const QString& path, QString* error, bool* busy = nullptr,
                                             int openTimeoutMs = busyTimeoutMs, int* code = nullptr,
                                             Schema schema = Schema::create, bool* schemaMissing = nullptr,
                                             Integrity integrity = Integrity::check);
    static std::unique_ptr<SqliteStore> openInMemory(QString* error);
    // Whether the file at `path` is a database that passes SQLite's quick check, read through a read-only
    // connection of its own (any thread); false also when it cannot be read.
    static bool passesCheck(const QString& path);
    // Writes a consistent copy of the store at `storePath` to `backupPath` (owner-only, replaced only once
    // complete), through a connection of its own, so it may run on any thread while the store is in use.
    // The live files are never opened other than through SQLite: closing a descriptor of our own on them
    // would drop the locks that tell other programs the store is in use.
    // With `previousPath`, the backup being replaced is kept there.
    static bool backUp(const QString& storePath, const QString& backupPath, QString* error,
                       const QString& previousPath = {});
    // Nothing for a file that is missing, is not a database or is locked by another program. Without
    // `countAll`, `clips` only tells none (0) from some (1), which is immediate on any store.
    static std::optional<Census> census(const QString& path, bool countAll = true);
    // Deletes the clips with these ids (as stored) from the file at `path`, overwriting their cells, through
    // a connection of its own (any thread); the error, empty on success.
    static QString removeRows(const QString& path, const QStringList& ids);
    // The media file names that the clips of the store at `path` name, through a read-only connection of
    // its own (any thread); an empty set for a missing file, nothing when the file cannot be read.
    static std::optional<QSet<QString>> mediaNames(const QString& path);
    // Moves everything from the store's log into its main file and empties the log, through a connection of
    // its own (any thread).
    static bool truncateLog(const QString& storePath, QString* error);
    // Saves what is still pending (a save that failed while another program held the store).
    ~SqliteStore() override;

    std::optional<DeckItemList> fetchAllItemsNewestFirst() override;
    std::optional<DeckItemList> fetchNewestItems(qsizetype limit) override;
    // Reads through a read-only connection of its own; nothing for a store in memory.
    BackgroundRead backgroundReader() const override;
    // Every clip of the store at `path` but those with the given ids, newest first, through a read-only
    // connection of its own (any thread); nothing when the file cannot be read. A table whose rowids lie
    // further apart than `splitAbove` is read in two halves at once, the later one after `waitForForeground`
    // has returned.
    static constexpr qint64 splitReadAbove = 20'000;
    static std::optional<DeckItemList> readAllItems(const QString& path, const QSet<QUuid>& skip = {},
                                                    qint64 splitAbove = splitReadAbove,
                                                    const std::function<void()>& waitForForeground = {});
    // The newest `limit` clips of the store at `path`, like readAllItems.
    static std::optional<DeckItemList> readNewestItems(const QString& path, qsizetype limit);
    void insert(const DeckItemPtr& item) override;
    void update(const DeckItemPtr& item) override;
    void remove(const DeckItemPtr& item) override;
    // Deletes the clips in one transaction on a connection of its own, away from the calling thread, so a
    // large deletion never holds up the interface. Saves made meanwhile wait until it has committed (their
    // changes stay pending; nothing else writes at the same time). A deletion that fails is done again by
    // the next save.
    void removeMany(const DeckItemList& items) override;
    // Waits for deletions still running in the background, then saves what waited for them.
    void waitForBackgroundWork();

    std::optional<QList<PinboardPtr>> fetchAllBoardsOldestFirst() override;
    void insertBoard(const PinboardPtr& board) override;
    void updateBoard(const PinboardPtr& board) override;
    void removeBoard(const PinboardPtr& board) override;

    bool save() override;
    qsizetype unsavedItemCount() const override;
    bool outOfSpace() const override { return m_outOfSpace; }

    bool isInMemory() const { return m_inMemory; }
    QString lastError() const { return m_lastError; }
    bool hasPendingChanges() const
    {
        return !m_pendingItems.isEmpty() || !m_pendingBoards.isEmpty() || !m_removals.isEmpty();
    }
    // Moves everything from the write-ahead log into the main file and empties the log.
    bool checkpoint();
    // When a change last reached the file (its log included); nothing for a store in memory.
    std::optional<QDateTime> lastCommitTime() const;
    // The ids of the clips deleted since the last call, for the copies of the store that must lose them too.
    QStringList takeDeletedIds() { return std::exchange(m_deletedIds, {}); }

private:
    struct Statement;
    enum class Change { Write, Delete };

    struct Removal;

    SqliteStore(sqlite3* db, bool inMemory, QString path);
    // Takes in the results of background deletions that have ended; saves what waited for them.
    void finishRemovals();
    static std::unique_ptr<SqliteStore> prepare(sqlite3* db, bool inMemory, const QString& path,
                                                QString* error, bool* busy, int openTimeoutMs, int* code,
                                                Schema schema = Schema::create, bool* schemaMissing = nullptr,
                                                Integrity integrity = Integrity::check);
    bool exec(const char* sql);
    // SQLite's quick check of the file: "ok", or what is wrong; nothing when it could not run.
    static std::optional<QString> quickCheck(sqlite3* db);
    static std::optional<DeckItemList> readItems(sqlite3* db, const QByteArray& sql, const QSet<QUuid>& skip,
                                                 qint64 limit, QString* error);
    // The clips of the table in its own order (its rowids).
    static std::optional<DeckItemList> readTableInHalves(sqlite3* db, const QString& path,
                                                         const QSet<QUuid>& skip, qint64 splitAbove,
                                                         const std::function<void()>& waitForForeground,
                                                         QString* error);
    // A statement prepared once per connection and reset after each use.
    sqlite3_stmt* cached(const char* sql);
    bool writeItem(const DeckItem& item);
    bool writeBoard(const Pinboard& board);
    bool deleteRow(const char* sql, const QUuid& id);

    sqlite3* m_db = nullptr;
    bool m_inMemory = false;
    QString m_path;
    QHash<const char*, sqlite3_stmt*> m_statements;
    QList<std::shared_ptr<Removal>> m_removals;
    bool m_saveWaiting = false;
    QThreadPool m_removalThread;
    std::unique_ptr<QObject> m_receiver; // delivers the background results on the thread that owns the store
    QString m_lastError;
    QStringList m_deletedIds;
    bool m_outOfSpace = false;
    QHash<const DeckItem*, QPair<DeckItemPtr, Change>> m_pendingItems;
    QHash<const Pinboard*, QPair<PinboardPtr, Change>> m_pendingBoards;
};
