// SPDX-License-Identifier: GPL-3.0-or-later
// The store's reads: the clips and boards through its own connection, and whole files through read-only
// connections of their own (any thread).
#include "SqliteStatement.h"

#include "core/Logging.h"

#include <QFileInfo>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <cstring>

using namespace SqliteFiles;

bool SqliteStore::passesCheck(const QString& path)
{
    if (!QFileInfo(path).isFile()) {
        return false;
    }
    const ReadConnection connection(path);
    return connection.db && quickCheck(connection.db) == QLatin1String("ok");
}

std::optional<SqliteStore::Census> SqliteStore::census(const QString& path, bool countAll)
{
    if (!QFileInfo(path).isFile()) {
        return std::nullopt;
    }
    const ReadConnection connection(path);
    sqlite3* db = connection.db;
    if (!db) {
        return std::nullopt;
    }
    // A file that is no database fails on its first read.
    Statement probe(db, "SELECT count(*) FROM sqlite_master");
    if (!probe.ok() || probe.step() != SQLITE_ROW) {
        return std::nullopt;
    }
    Census result;
    result.hasSchema = holdsSchema(db);
    if (result.hasSchema) {
        Statement count(db, countAll ? "SELECT count(*) FROM DeckItem"
                                     : "SELECT EXISTS (SELECT 1 FROM DeckItem)");
        if (!count.ok() || count.step() != SQLITE_ROW) {
            return std::nullopt;
        }
        result.clips = sqlite3_column_int64(count.stmt, 0);
    }
    return result;
}

namespace {
// Source applications, colours, kinds and descriptions repeat across thousands of clips: one shared copy of
// each keeps the loaded deck smaller and the load faster.
class Interner {
public:
    QString get(const char* data, int size)
    {
        const QByteArray key = QByteArray::fromRawData(data, size);
        const auto it = m_strings.constFind(key);
        if (it != m_strings.cend()) {
            return *it;
        }
        const QString value = QString::fromUtf8(data, size);
        m_strings.insert(QByteArray(data, size), value);
        return value;
    }

    // One shared copy of each combination of the four labels of a clip, themselves interned.
    std::shared_ptr<const DeckItem::Labels> labels(QString bundleID, QString appName, QString tint,
                                                   QString subtitle)
    {
        const LabelKey key{
            {bundleID.constData(), appName.constData(), tint.constData(), subtitle.constData()}};
        auto& shared = m_labels[key];
        if (!shared) {
            shared = std::make_shared<const DeckItem::Labels>(DeckItem::Labels{
                std::move(bundleID), std::move(appName), std::move(tint), std::move(subtitle)});
        }
        return shared;
    }

private:
    // Interned strings are told apart by their characters' address.
    struct LabelKey {
        std::array<const QChar*, 4> parts;
        bool operator==(const LabelKey&) const = default;
        friend size_t qHash(const LabelKey& key, size_t seed = 0)
        {
            return qHashRange(key.parts.cbegin(), key.parts.cend(), seed);
        }
    };
    QHash<QByteArray, QString> m_strings;
    QHash<LabelKey, std::shared_ptr<const DeckItem::Labels>> m_labels;
};

const char* const itemColumns =
    "SELECT id, contentHash, kindRaw, previewText, rawText, payloadFilename, thumbnailFilename, "
    "payloadSizeBytes, sourceAppBundleID, sourceAppName, headerTintHex, metadataSubtitle, urlTitle, "
    "urlDomain, "
    "urlHeroImageFilename, createdAt, isPinned, pinboardID FROM DeckItem";
// The newest clips first, as many as the first parameter says.
const char* const newestFirstLimited = " ORDER BY createdAt DESC LIMIT ?1";
} // namespace

// Reads the rows of a query over `itemColumns` into clips, leaving out those whose id is in `skip`.
// Nothing when the store could not be read (`error` says why).
std::optional<DeckItemList> SqliteStore::readItems(sqlite3* db, const QByteArray& sql,
                                                   const QSet<QUuid>& skip, qint64 limit, QString* error)
{
    Interner interned;
    Statement query(db, sql.constData());
    if (!query.ok()) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return std::nullopt;
    }
    if (limit >= 0) {
        query.bind(1, limit);
    }
    DeckItemList items;
    int rc = SQLITE_ROW;
    // A short text is both the preview and the full text: one string serves both.
    const auto sameText = [&](int a, int b) {
        const int size = sqlite3_column_bytes(query.stmt, a);
        return sqlite3_column_type(query.stmt, b) != SQLITE_NULL &&
               sqlite3_column_bytes(query.stmt, b) == size &&
               std::memcmp(sqlite3_column_text(query.stmt, a), sqlite3_column_text(query.stmt, b),
                           size_t(size)) == 0;
    };
    const auto shared = [&](int column) {
        return interned.get(reinterpret_cast<const char*>(sqlite3_column_text(query.stmt, column)),
                            sqlite3_column_bytes(query.stmt, column));
    };
    while ((rc = query.step()) == SQLITE_ROW) {
        const QUuid id = query.uuid(0);
        if (!skip.isEmpty() && skip.contains(id)) {
            continue;
        }
        const bool onBoard = sqlite3_column_type(query.stmt, 17) != SQLITE_NULL;
        const QString preview = query.text(3);
        // Our own hashes go straight to their bytes, without a text of their digits on the way.
        const std::optional<DeckItem::Digest> digest = DeckItem::digestOfHex(
            QByteArrayView(sqlite3_column_text(query.stmt, 1), sqlite3_column_bytes(query.stmt, 1)));
        DeckItem::Attributes a{
            .id = id,
            .contentHash = digest ? QString() : query.text(1),
            .previewText = preview,
            .rawText = sameText(3, 4) ? std::optional<QString>(preview) : query.optionalText(4),
            .payloadFilename = query.optionalText(5),
            .thumbnailFilename = query.optionalText(6),
            .payloadSizeBytes = sqlite3_column_int64(query.stmt, 7),
            .urlTitle = query.optionalText(12),
            .urlDomain = query.optionalText(13),
            .urlHeroImageFilename = query.optionalText(14),
            .createdAt = fromSeconds(sqlite3_column_double(query.stmt, 15)),
            .isPinned = sqlite3_column_int(query.stmt, 16) != 0,
            .pinboardID = onBoard ? std::optional<QUuid>(query.uuid(17)) : std::nullopt,
        };
        items.append(std::make_shared<DeckItem>(
            std::move(a), shared(2), interned.labels(shared(8), shared(9), shared(10), shared(11)), digest));
    }
    if (rc != SQLITE_DONE) {
        *error = QString::fromUtf8(sqlite3_errmsg(db));
        return std::nullopt;
    }
    return items;
}

std::optional<DeckItemList> SqliteStore::fetchAllItemsNewestFirst()
{
    return readItems(m_db, QByteArray(itemColumns) + " ORDER BY createdAt DESC", {}, -1, &m_lastError);
}

std::optional<DeckItemList> SqliteStore::fetchNewestItems(qsizetype limit)
{
    return readItems(m_db, QByteArray(itemColumns) + newestFirstLimited, {}, limit, &m_lastError);
}

std::optional<DeckItemList> SqliteStore::readNewestItems(const QString& path, qsizetype limit)
{
    const ReadConnection connection(path);
    QString error = connection.error;
    std::optional<DeckItemList> items;
    if (connection.db) {
        items = readItems(connection.db, QByteArray(itemColumns) + newestFirstLimited, {}, limit, &error);
    }
    if (!items) {
        qCWarning(lcStore) << "could not read the newest clips:" << error;
    }
    return items;
}

std::optional<DeckItemList> SqliteStore::readAllItems(const QString& path, const QSet<QUuid>& skip,
                                                      qint64 splitAbove,
                                                      const std::function<void()>& waitForForeground)
{
    const ReadConnection connection(path);
    QString error = connection.error;
    // The table in its own order is one pass over the file; following the index of times would look up
    // every row on its own. The clips are put in order here instead.
    std::optional<DeckItemList> items;
    if (connection.db) {
        items = readTableInHalves(connection.db, path, skip, splitAbove, waitForForeground, &error);
    }
    if (!items) {
        qCWarning(lcStore) << "could not read the clip history:" << error;
        return std::nullopt;
    }
    // Rows with the same time come in the order the index gives them: the later row first.
    std::reverse(items->begin(), items->end());
    std::stable_sort(items->begin(), items->end(), [](const DeckItemPtr& a, const DeckItemPtr& b) {
        return a->createdAtMsecs() > b->createdAtMsecs();
    });
    return items;
}

std::optional<DeckItemList> SqliteStore::readTableInHalves(sqlite3* db, const QString& path,
                                                           const QSet<QUuid>& skip, qint64 splitAbove,
                                                           const std::function<void()>& waitForForeground,
                                                           QString* error)
{
    // Building a hundred thousand clips is most of the work: a long table is read in two halves at once,
    // the later one on another thread with a connection of its own (once the main thread is done with
    // what the user is waiting for), and they are put together in the table's order.
    qint64 first = 0;
    qint64 last = 0;
    {
        Statement bounds(db, "SELECT min(rowid), max(rowid) FROM DeckItem");
        if (bounds.ok() && bounds.step() == SQLITE_ROW) {
            first = sqlite3_column_int64(bounds.stmt, 0);
            last = sqlite3_column_int64(bounds.stmt, 1);
        }
    }
    if (last - first < splitAbove) {
        return readItems(db, itemColumns, skip, -1, error);
    }
    // A number of ours in the statements, not outside input.
    const QByteArray middle = QByteArray::number(first + (last - first) / 2);
    QThreadPool helper;
    QFuture<std::pair<std::optional<DeckItemList>, QString>> later = QtConcurrent::run(
        &helper, [path, skip, waitForForeground, sql = QByteArray(itemColumns) + " WHERE rowid > " + middle] {
            if (waitForForeground) {
                waitForForeground();
            }
            const ReadConnection connection(path);
            QString failure = connection.error;
            std::optional<DeckItemList> items =
                connection.db ? readItems(connection.db, sql, skip, -1, &failure) : std::nullopt;
            return std::pair{std::move(items), failure};
        });
    std::optional<DeckItemList> items =
        readItems(db, QByteArray(itemColumns) + " WHERE rowid <= " + middle, skip, -1, error);
    auto [rest, failure] = later.takeResult();
    if (!items || !rest) {
        if (items) {
            *error = failure;
        }
        return std::nullopt;
    }
    // The halves are two reads: a row written again between them under a new rowid can be in both.
    QSet<QUuid> ids;
    ids.reserve(items->size());
    for (const DeckItemPtr& item : std::as_const(*items)) {
        ids.insert(item->id());
    }
    items->reserve(items->size() + rest->size());
    for (DeckItemPtr& item : *rest) {
        if (!ids.contains(item->id())) {
            items->append(std::move(item));
        }
    }
    return items;
}

StoreContext::BackgroundRead SqliteStore::backgroundReader() const
{
    if (m_inMemory) {
        return {};
    }
    return [path = m_path](const QSet<QUuid>& skip, const std::function<void()>& waitForForeground) {
        return readAllItems(path, skip, splitReadAbove, waitForForeground);
    };
}

std::optional<QList<PinboardPtr>> SqliteStore::fetchAllBoardsOldestFirst()
{
    Statement query(m_db,
                    "SELECT id, title, emoji, badgeColorHex, createdAt FROM Pinboard ORDER BY createdAt ASC");
    if (!query.ok()) {
        return std::nullopt;
    }
    QList<PinboardPtr> boards;
    int rc = SQLITE_ROW;
    while ((rc = query.step()) == SQLITE_ROW) {
        boards.append(std::make_shared<Pinboard>(Pinboard::Attributes{
            .id = query.uuid(0),
            .title = query.text(1),
            .emoji = query.text(2),
            .badgeColorHex = query.text(3),
            .createdAt = fromSeconds(sqlite3_column_double(query.stmt, 4)),
        }));
    }
    if (rc != SQLITE_DONE) {
        return std::nullopt;
    }
    return boards;
}

std::optional<QSet<QString>> SqliteStore::mediaNames(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        return QSet<QString>();
    }
    const ReadConnection connection(path);
    if (!connection.db) {
        return std::nullopt;
    }
    // A file that is no database (or is locked) fails on its first read: what it names is unknown. A
    // database without our tables names nothing.
    {
        Statement probe(connection.db, "SELECT count(*) FROM sqlite_master");
        if (!probe.ok() || probe.step() != SQLITE_ROW) {
            return std::nullopt;
        }
    }
    if (!holdsSchema(connection.db)) {
        return QSet<QString>();
    }
    Statement names(connection.db,
                    "SELECT payloadFilename FROM DeckItem WHERE payloadFilename IS NOT NULL "
                    "UNION SELECT thumbnailFilename FROM DeckItem WHERE thumbnailFilename IS NOT NULL "
                    "UNION SELECT urlHeroImageFilename FROM DeckItem "
                    "WHERE urlHeroImageFilename IS NOT NULL");
    if (!names.ok()) {
        return std::nullopt;
    }
    QSet<QString> found;
    int step = SQLITE_ROW;
    while ((step = names.step()) == SQLITE_ROW) {
        found.insert(names.text(0));
    }
    if (step != SQLITE_DONE) {
        return std::nullopt;
    }
    return found;
}
