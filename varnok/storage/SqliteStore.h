#pragma once

#include "StoreContext.h"

#include <QHash>
#include <QString>

#include <memory>

struct sqlite3;
struct sqlite3_stmt;

// The clip store: one SQLite database in WAL mode with the tables DeckItem and Pinboard, whose columns are
// the attribute names. save() commits every pending change in one transaction.
class SqliteStore : public StoreContext {
public:
    static inline const QString schemaVersion = QStringLiteral("1.0.0");

    // Opens (creating when missing, owner-only) and checks a store file; nothing, with `error` set, when the
    // file is not a usable store.
    static std::unique_ptr<SqliteStore> open(const QString& path, QString* error);
    static std::unique_ptr<SqliteStore> openInMemory(QString* error);
    ~SqliteStore() override;

    std::optional<DeckItemList> fetchAllItemsNewestFirst() override;
    void insert(const DeckItemPtr& item) override;
    void update(const DeckItemPtr& item) override;
    void remove(const DeckItemPtr& item) override;

    std::optional<QList<PinboardPtr>> fetchAllBoardsOldestFirst() override;
    void insertBoard(const PinboardPtr& board) override;
    void updateBoard(const PinboardPtr& board) override;
    void removeBoard(const PinboardPtr& board) override;

    bool save() override;

    bool isInMemory() const { return m_inMemory; }
    QString lastError() const { return m_lastError; }
    // Moves everything from the write-ahead log into the main file and empties the log.
    bool checkpoint();

private:
    struct Statement;
    enum class Change { Write, Delete };

    SqliteStore(sqlite3* db, bool inMemory);
    static std::unique_ptr<SqliteStore> prepare(sqlite3* db, bool inMemory, QString* error);
    bool exec(const char* sql);
    bool writeItem(const DeckItem& item);
    bool writeBoard(const Pinboard& board);
    bool deleteRow(const char* sql, const QUuid& id);

    sqlite3* m_db = nullptr;
    bool m_inMemory = false;
    QString m_lastError;
    QHash<const DeckItem*, QPair<DeckItemPtr, Change>> m_pendingItems;
    QHash<const Pinboard*, QPair<PinboardPtr, Change>> m_pendingBoards;
};
