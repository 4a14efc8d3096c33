// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the store's two source files share: its statements, read-only connections of their own, and how
// times are stored. Not for use outside the store.

#include "SqliteStore.h"

#include <QDateTime>
#include <QFile>
#include <QUuid>

#include <sqlite3.h>

// A prepared statement, finalised when it goes out of scope; or one of the connection's cached statements,
// reset for its next use instead.
struct SqliteStore::Statement {
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    explicit Statement(sqlite3_stmt* cachedStatement)
        : stmt(cachedStatement)
        , owned(false)
    {
    }
    ~Statement()
    {
        if (owned) {
            sqlite3_finalize(stmt);
        } else if (stmt) {
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
        }
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt != nullptr; }
    void bind(int index, const QString& value)
    {
        const QByteArray utf8 = value.toUtf8();
        sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, const std::optional<QString>& value)
    {
        if (value) {
            bind(index, *value);
        } else {
            sqlite3_bind_null(stmt, index);
        }
    }
    void bind(int index, qint64 value) { sqlite3_bind_int64(stmt, index, value); }
    void bind(int index, double value) { sqlite3_bind_double(stmt, index, value); }

    QString text(int column) const
    {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return QString::fromUtf8(data, sqlite3_column_bytes(stmt, column));
    }
    std::optional<QString> optionalText(int column) const
    {
        if (sqlite3_column_type(stmt, column) == SQLITE_NULL) {
            return std::nullopt;
        }
        return text(column);
    }
    QUuid uuid(int column) const
    {
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
        return QUuid::fromString(QLatin1StringView(data, sqlite3_column_bytes(stmt, column)));
    }
    int step() { return sqlite3_step(stmt); }

    sqlite3_stmt* stmt = nullptr;
    bool owned = true;
};

namespace SqliteFiles {
// Another connection holds a lock that ours needs: the store is in use, not damaged.
inline bool isBusy(sqlite3* db)
{
    const int code = sqlite3_errcode(db) & 0xff;
    return code == SQLITE_BUSY || code == SQLITE_LOCKED;
}

// A read-only connection of its own to the file at `path`, waiting for other programs' locks as ours do;
// closed with the object. Null when the file cannot be opened.
struct ReadConnection {
    explicit ReadConnection(const QString& path)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                            SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, SqliteStore::busyTimeoutMs);
        } else {
            error = QString::fromUtf8(sqlite3_errmsg(db));
            sqlite3_close_v2(db);
            db = nullptr;
        }
    }
    ~ReadConnection() { sqlite3_close_v2(db); }
    ReadConnection(const ReadConnection&) = delete;
    ReadConnection& operator=(const ReadConnection&) = delete;

    sqlite3* db = nullptr;
    QString error;
};

inline QDateTime fromSeconds(double seconds)
{
    // UTC: a local-time QDateTime asks the C library about the time zone (a stat() of /etc/localtime) each
    // time.
    return QDateTime::fromMSecsSinceEpoch(qRound64(seconds * 1000.0), Qt::UTC);
}

// The three tables and the recorded schema version; false also when the file cannot be read.
inline bool holdsSchema(sqlite3* db)
{
    sqlite3_stmt* tables = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                       "name IN ('Metadata', 'DeckItem', 'Pinboard')",
                       -1, &tables, nullptr);
    const bool allTables = tables && sqlite3_step(tables) == SQLITE_ROW && sqlite3_column_int(tables, 0) == 3;
    sqlite3_finalize(tables);
    if (!allTables) {
        return false;
    }
    sqlite3_stmt* version = nullptr;
    sqlite3_prepare_v2(db, "SELECT 1 FROM Metadata WHERE key = 'schemaVersion'", -1, &version, nullptr);
    const bool recorded = version && sqlite3_step(version) == SQLITE_ROW;
    sqlite3_finalize(version);
    return recorded;
}
} // namespace SqliteFiles
