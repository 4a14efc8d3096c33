/*
 * Tests the store's life at start-up and after. StoreContainer lays out the data folder and opens
 * or creates the SQLite store. It waits on a store another program locks, sets damaged files aside
 * and restores from a backup kept in two generations, or falls back to a memory store. The tests
 * drive it as the application does: setup first, then refreshBackup when shouldRefreshBackup says
 * so, with waitForBackup joining that work. Other tests cover reading history ahead and in halves,
 * scrubbing deleted clips from every file, and the media sweep that backups hold back.
 */
#include "StoreSupport.h"
#include "TestSupport.h"
#include "core/ThreadPriority.h"
#include "deck/DeckCacheManager.h"
#include "storage/MemoryStoreContext.h"
#include "storage/StoreContainer.h"
#include "telemetry/TelemetryService.h"

#include <QDirIterator>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

#include <sys/stat.h>

namespace {
// A code clip with a fresh UUID whose hash, preview and raw text all come from text, so clips of
// different text never share a content hash; it is created now on the shared clock.
DeckItemPtr clip(const QString& text, bool pinned = false, std::optional<QUuid> board = std::nullopt)
{
    return std::make_shared<DeckItem>(DeckItem::Attributes{.id = QUuid::createUuid(),
                                                           .contentHash = text + QStringLiteral("-hash"),
                                                           .kind = DeckItemKind::code,
                                                           .previewText = text,
                                                           .rawText = text,
                                                           .payloadSizeBytes = text.size(),
                                                           .sourceAppBundleID = QStringLiteral("org.example"),
                                                           .sourceAppName = QStringLiteral("Example"),
                                                           .headerTintHex = QStringLiteral("#0A84FF"),
                                                           .metadataSubtitle = QStringLiteral("x"),
                                                           .urlTitle = QStringLiteral("title"),
                                                           .createdAt = Clock::shared().now(),
                                                           .isPinned = pinned,
                                                           .pinboardID = board});
}

// Preview texts of every clip in store, sorted so tests compare contents regardless of order; a
// failed fetch gives an empty list.
QStringList previews(SqliteStore& store)
{
    QStringList list;
    for (const auto& item : store.fetchAllItemsNewestFirst().value_or(DeckItemList{})) {
        list.append(item->previewText());
    }
    list.sort();
    return list;
}

// Opens the store file at path directly, without a container, adds one clip per text and saves; it
// prepares files before a launch.
void addClips(const QString& path, const QStringList& texts)
{
    QString error;
    auto store = SqliteStore::open(path, &error);
    QVERIFY2(store, qPrintable(error));
    for (const QString& text : texts) {
        store->insert(clip(text));
    }
    QVERIFY(store->save());
}

// Replaces the file's content with bytes, creating the file if needed; it damages or empties a
// store or backup.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Permission bits of path, or -1 when it cannot be stat'ed.
int mode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Opens the store as the application does at start: then, for a store that was there and opened, the backup.
StoreContainer::Outcome launch(StoreContainer& container, int busyWaitMs = StoreContainer::defaultBusyWaitMs)
{
    const StoreContainer::Outcome outcome = container.setup(busyWaitMs);
    if (container.shouldRefreshBackup()) {
        container.refreshBackup();
    }
    return outcome;
}
// A whole launch with a container that is dropped at once; it takes a backup as an earlier run
// would.
void launch(const QString& folder)
{
    StoreContainer container(folder);
    launch(container);
}

// File names of the copies left in the data folder when damaged files are set aside.
QStringList asideCopies(const StoreContainer::Paths& p)
{
    return QDir(p.dataFolder).entryList({QStringLiteral("varnok.store.corrupted_*")}, QDir::Files);
}
} // namespace

class tst_StoreContainer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void firstLaunch()
    {
        TestEnvironment env;
        StoreContainer container(env.folder.path());
        // A first setup creates both folders owner-only and the store file as 0600, but takes no
        // backup.
        QCOMPARE(container.setup(), StoreContainer::Outcome::Opened);
        const auto& p = container.paths();
        QCOMPARE(mode(p.dataFolder), 0700);
        QCOMPARE(mode(p.backupFolder), 0700);
        QCOMPARE(mode(p.store), 0600);
        QVERIFY(!QFile::exists(p.backup));
        container.store()->insert(clip(QStringLiteral("one")));
        QVERIFY(container.store()->save());
        // The store writes through a -wal log, which is owner-only as well.
        QCOMPARE(mode(p.store + QStringLiteral("-wal")), 0600);
    }

    void roundTripOfEveryAttribute()
    {
        TestEnvironment env;
        const QString path = env.folder.filePath(QStringLiteral("s.store"));
        const QUuid board = QUuid::createUuid();
        // A pinned clip on a board, with non-ASCII text, so every attribute has a value to
        // round-trip.
        auto original = clip(QStringLiteral("émoji 👍🏽"), true, board);
        original->setUrlHeroImageFilename(QStringLiteral("hero.png"));
        // A clip of an unknown kind, created five seconds earlier so that it sorts last in the
        // newest-first fetch.
        auto odd = std::make_shared<DeckItem>(
            DeckItem::Attributes{.id = QUuid::createUuid(), .createdAt = env.clock.now().addSecs(-5)},
            QStringLiteral("hologram"));
        // A board given only a title; the checks below show the defaults filled in for its emoji
        // and badge colour.
        auto pinboard = std::make_shared<Pinboard>(Pinboard::Attributes{.title = QStringLiteral("Work")});
        {
            QString error;
            auto store = SqliteStore::open(path, &error);
            store->insert(original);
            store->insert(odd);
            store->insertBoard(pinboard);
            QVERIFY(store->save());
        }
        QString error;
        auto store = SqliteStore::open(path, &error);
        const DeckItemList items = *store->fetchAllItemsNewestFirst();
        QCOMPARE(items.size(), 2);
        // The first item is the original, being the newer one.
        const DeckItem& a = *items.first();
        QCOMPARE(a.id(), original->id());
        QCOMPARE(a.contentHash(), original->contentHash());
        QCOMPARE(a.kind(), DeckItemKind::code);
        QCOMPARE(a.previewText(), original->previewText());
        QCOMPARE(a.rawText(), original->rawText());
        // Fields never set, payloadFilename here and urlDomain below, come back absent rather than
        // empty.
        QVERIFY(!a.payloadFilename());
        QCOMPARE(a.payloadSizeBytes(), original->payloadSizeBytes());
        QCOMPARE(a.sourceAppName(), QStringLiteral("Example"));
        QCOMPARE(a.urlTitle(), QStringLiteral("title"));
        QVERIFY(!a.urlDomain());
        QCOMPARE(a.urlHeroImageFilename(), QStringLiteral("hero.png"));
        QCOMPARE(a.createdAt(), original->createdAt());
        QVERIFY(a.isPinned());
        QCOMPARE(a.pinboardID(), board);
        // The unknown kind keeps its raw text but reads as plain text.
        QCOMPARE(items.last()->kindRaw(), QStringLiteral("hologram"));
        QCOMPARE(items.last()->kind(), DeckItemKind::text);
        const auto boards = *store->fetchAllBoardsOldestFirst();
        QCOMPARE(boards.size(), 1);
        QCOMPARE(boards.first()->title(), QStringLiteral("Work"));
        QCOMPARE(boards.first()->emoji(), QStringLiteral("📌"));
        QCOMPARE(boards.first()->badgeColorHex(), QStringLiteral("#BF5AF2"));
    }

    void legacyStoreIsCopied()
    {
        TestEnvironment env;
        const auto p = StoreContainer::pathsFor(env.folder.path());
        // A store at the legacy path is copied into the new place at setup, and the legacy file
        // stays where it was.
        addClips(p.legacyStore, {QStringLiteral("from an earlier version")});
        StoreContainer container(env.folder.path());
        QCOMPARE(container.setup(), StoreContainer::Outcome::Opened);
        QCOMPARE(previews(*container.store()), QStringList{QStringLiteral("from an earlier version")});
        QVERIFY(QFile::exists(p.legacyStore));
    }

    void backupFollowsEachGoodLaunch()
    {
        TestEnvironment env;
        const auto p = StoreContainer::pathsFor(env.folder.path());
        {
            // First run: setup only, so no backup is taken yet.
            StoreContainer first(env.folder.path());
            first.setup();
            first.store()->insert(clip(QStringLiteral("a")));
            first.store()->save();
        }
        {
            StoreContainer second(env.folder.path());
            // The second launch backs up the store as it was at start, holding only "a";
            // waitForBackup joins that work before "b" is added.
            QCOMPARE(launch(second), StoreContainer::Outcome::Opened);
            second.waitForBackup();
            second.store()->insert(clip(QStringLiteral("b")));
            second.store()->save();
        }
        QString error;
        // The backup lags one launch behind: it holds a but not b.
        QCOMPARE(previews(*SqliteStore::open(p.backup, &error)), QStringList{QStringLiteral("a")});
        StoreContainer third(env.folder.path());
        // The third launch brings the backup up to a and b.
        launch(third);
        third.waitForBackup();
        QCOMPARE(previews(*SqliteStore::open(p.backup, &error)),
                 (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(mode(p.backup), 0600);
    }

    void anotherProgramOpeningTheStoreLosesNothing_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::newRow("read-write") << QStringList{};
        QTest::newRow("read-only") << QStringList{QStringLiteral("-readonly")};
    }
    void anotherProgramOpeningTheStoreLosesNothing()
    {
        QFETCH(QStringList, options);
        TestEnvironment env;
        const auto p = StoreContainer::pathsFor(env.folder.path());
        QStringList expected{QStringLiteral("before")};
        {
            StoreContainer first(env.folder.path());
            first.setup();
            first.store()->insert(clip(expected.first()));
            QVERIFY(first.store()->save());
        }
        // Counts clips as runSqliteTool sees them when it opens the store file itself, with the
        // row's options.
        const auto countSeenOutside = [&] {
            return runSqliteTool(options +
                                 QStringList{p.store, QStringLiteral("SELECT count(*) FROM DeckItem")});
        };
        {
            StoreContainer container(env.folder.path());
            QCOMPARE(launch(container), StoreContainer::Outcome::Opened); // with the backup of this launch
            container.waitForBackup();
            for (int round = 0; round < 3; ++round) {
                // Each time the other program opens and closes the store, it must still find every clip.
                QCOMPARE(countSeenOutside(), QByteArray::number(expected.size()));
                // Each round adds one clip after the outside read, so each read must see one more:
                // 1, 2, 3, then 4 at the end.
                expected.append(QStringLiteral("after reader %1").arg(round));
                container.store()->insert(clip(expected.last()));
                QVERIFY(container.store()->save());
            }
            QCOMPARE(countSeenOutside(), QByteArray::number(expected.size()));
        }
        // After the quit a fresh launch must find every clip, the file must pass SQLite's
        // integrity check, and this launch's backup must match.
        StoreContainer next(env.folder.path());
        QCOMPARE(launch(next), StoreContainer::Outcome::Opened);
        expected.sort();
        QCOMPARE(previews(*next.store()), expected);
        QCOMPARE(runSqliteTool({p.store, QStringLiteral("PRAGMA integrity_check")}), QByteArray("ok"));
        next.waitForBackup();
        QString error;
        QCOMPARE(previews(*SqliteStore::open(p.backup, &error)), expected);
    }

    void lockedStoreIsWaitedForAndNeverRecovered()
    {
        TestEnvironment env;
        const auto p = StoreContainer::pathsFor(env.folder.path());
        // The data folder is made first so that addClips can write the store in its place.
        QDir().mkpath(p.dataFolder);
        addClips(p.store, {QStringLiteral("a"), QStringLiteral("b")});
        launch(env.folder.path()); // a backup from an earlier launch
        QVERIFY(QFile::exists(p.backup));
        {
            // Let go of within the wait: the store opens as if nothing happened.
            ForeignStoreLock lock(p.store, 1.0);
            // The lock must be in place before setup, so that Opened shows a wait and not a store
            // that was never locked.
            QVERIFY(lock.isHeld());
            StoreContainer container(env.folder.path());
            QCOMPARE(launch(container), StoreContainer::Outcome::Opened);
            QCOMPARE(previews(*container.store()), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        }
        // Waiting on a lock never sets a copy aside.
        QVERIFY(asideCopies(p).isEmpty());

        // Held past the wait: Busy, and every file stays as it was.
        const QDateTime backupTime = QFileInfo(p.backup).lastModified();
        ForeignStoreLock lock(p.store, 2.5);
        // The ids as the store holds them beforehand, read read-only so the check itself changes
        // nothing.
        const QByteArray storeBefore = runSqliteTool(
            {QStringLiteral("-readonly"), p.store, QStringLiteral("SELECT group_concat(id) FROM DeckItem")});
        StoreContainer container(env.folder.path());
        // setup gets 300 ms, less than the lock is held, so it gives up with Busy and opens no
        // store.
        QCOMPARE(container.setup(300), StoreContainer::Outcome::Busy);
        QVERIFY(!container.store());
        QVERIFY(asideCopies(p).isEmpty());
        QCOMPARE(QFileInfo(p.backup).lastModified(), backupTime);
        lock.waitForRelease();
        // The same container can run setup again after Busy; it then opens, and the ids read
        // outside match those from before.
        QCOMPARE(container.setup(), StoreContainer::Outcome::Opened);
        QCOMPARE(previews(*container.store()), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(runSqliteTool({QStringLiteral("-readonly"), p.store,
                                QStringLiteral("SELECT group_concat(id) FROM DeckItem")}),
                 storeBefore);
    }

    // Within seconds of a deletion no file under the data folder holds the deleted clip's text: not the
    // store, not its log, not the backup. Also after a quit.
    void deletedSecretLeavesNoTrace()
    {
        TestEnvironment env;
        const QString secret = QStringLiteral("correct horse battery staple 7261");
        const auto p = StoreContainer::pathsFor(env.folder.path());
        // Names of files anywhere under the data folder, hidden ones included, whose raw bytes
        // contain needle, so text left in pages, logs or backups is found.
        const auto filesHolding = [&](const QByteArray& needle) {
            QStringList found;
            QDirIterator it(p.dataFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QFile file(it.next());
                if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle)) {
                    found.append(QFileInfo(file).fileName());
                }
            }
            return found;
        };
        launch(env.folder.path()); // a store from an earlier run
        StoreContainer container(env.folder.path());
        launch(container);
        // The deck writes its changes to the container's store.
        DeckCacheManager deck(*env.media, env.settings(), env.statistics());
        deck.configure(container.store());
        // Fifty other clips surround the secret, so deleting it leaves other content to keep in
        // every file.
        for (int i = 0; i < 50; ++i) {
            deck.upsertItem(clip(QStringLiteral("keep %1").arg(i)));
        }
        const DeckItemPtr item = clip(secret);
        deck.upsertItem(item);
        container.refreshBackup(); // a backup made while the secret was there
        container.refreshBackup(); // ...which is now the previous generation
        container.waitForBackup();
        // The previous backup holds the 50 kept clips plus the secret, 51 in all.
        QCOMPARE(SqliteStore::census(p.previousBackup)->clips, 51);
        // The secret must be found before deletion, so the empty result later comes from the scrub
        // and not from a search that misses.
        QVERIFY(!filesHolding(secret.toUtf8()).isEmpty());

        deck.deleteItem(item);
        // The scrub's backup work is joined next, before the files are searched.
        container.scrubAfterDeletion();
        container.waitForBackup();
        QCOMPARE(filesHolding(secret.toUtf8()), QStringList());
        // Kept clips are still present, so the scrub did not just remove files.
        QCOMPARE(filesHolding("keep 49").isEmpty(), false);
        QString error;
        // The backup holds the 50 kept clips.
        QCOMPARE(previews(*SqliteStore::open(p.backup, &error)).size(), 50);
    }

    // The start-up checks and reads the store ahead; what it read is used only for the very file that then
    // opened: not for a damaged one, nor for one that another program changed meanwhile.
    void readAheadOnlyOfTheStoreThatOpened_data()
    {
        QTest::addColumn<QString>("meanwhile");
        QTest::newRow("nothing") << QString();
        QTest::newRow("another program adds a clip") << QStringLiteral("write");
        QTest::newRow("the file is damaged") << QStringLiteral("damage");
        QTest::newRow("no store yet") << QStringLiteral("none");
    }
    void readAheadOnlyOfTheStoreThatOpened()
    {
        QFETCH(QString, meanwhile);
        TestEnvironment env;
        const auto p = StoreContainer::pathsFor(env.folder.path());
        // Except in the none row, a first run leaves a store with two clips and no backup.
        if (meanwhile != QLatin1String("none")) {
            StoreContainer first(env.folder.path());
            first.setup();
            first.store()->insert(clip(QStringLiteral("one")));
            first.store()->insert(clip(QStringLiteral("two")));
            first.store()->save();
        }
        HistoryReader history;
        StoreContainer container(env.folder.path());
        // checkAhead checks and reads the store before setup, as the start-up does.
        container.checkAhead(history);
        if (meanwhile == QLatin1String("write")) {
            QTest::qWait(20); // a later time on the file
            // Another program pins every clip, so a read of the changed file shows pinned clips
            // where the earlier read does not; the tool prints nothing for an update.
            QCOMPARE(runSqliteTool({p.store, QStringLiteral("UPDATE DeckItem SET isPinned = 1")}),
                     QByteArray());
        } else if (meanwhile == QLatin1String("damage")) {
            // Overwriting the file damages it; with no backup taken, no clips are expected.
            writeFile(p.store, QByteArray(8192, 'Z'));
        }
        container.setup();
        // A store whose every read through its own connection fails tells whether the deck's clips came
        // from what was read ahead.
        struct Unread : MemoryStoreContext {
            std::optional<DeckItemList> fetchAllItemsNewestFirst() override { return DeckItemList{}; }
        } unread;
        // In the nothing row the deck reads from unread, so its clips can only come from the read
        // ahead; the other rows read from the opened store.
        const DeckItemList page =
            history.start(meanwhile.isEmpty() ? static_cast<StoreContext&>(unread) : *container.store(), {});
        // With at most two clips the history is complete right after start.
        QVERIFY(history.isComplete());
        QStringList texts;
        for (const DeckItemPtr& item : page) {
            texts.append(item->previewText());
            // Only the write row sees pins, showing that a changed file was read anew.
            QCOMPARE(item->isPinned(), meanwhile == QLatin1String("write"));
        }
        texts.sort();
        QCOMPARE(texts, meanwhile == QLatin1String("none") || meanwhile == QLatin1String("damage")
                            ? QStringList()
                            : (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
    }

    // A long history read ahead: the newest page is read once, the rest leaves it out, and the rest comes
    // in one piece after the page, before what waited for the whole history.
    void longHistoryReadAheadOnce()
    {
        TestEnvironment env;
        // firstPageSize plus 120 clips, so 120 are left for the rest.
        const int clips = HistoryReader::firstPageSize + 120;
        {
            StoreContainer first(env.folder.path());
            first.setup();
            const QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
            for (int i = 0; i < clips; ++i) {
                const auto item = clip(QString::number(i));
                // Creation times rise one second per clip, so the newest clip's text is clips - 1.
                item->setCreatedAt(start.addSecs(i));
                first.store()->insert(item);
            }
            QVERIFY(first.store()->save());
        }
        HistoryReader history;
        StoreContainer container(env.folder.path());
        // The foreground is marked busy before the read ahead starts, as during start-up.
        history.setForegroundBusy(true);
        container.checkAhead(history);
        QCOMPARE(container.setup(), StoreContainer::Outcome::Opened);
        std::optional<HistoryReader::Rest> rest;
        QStringList order;
        // start returns the newest page at once; the callback receives the rest once it is read.
        const DeckItemList page = history.start(*container.store(), [&](HistoryReader::Rest read) {
            order.append(QStringLiteral("rest"));
            rest = std::move(read);
        });
        // A waiter registered before completion runs after the rest callback, as order shows.
        history.whenComplete(this, [&] { order.append(QStringLiteral("waited")); });
        QCOMPARE(page.size(), HistoryReader::firstPageSize);
        QCOMPARE(page.first()->previewText(), QString::number(clips - 1));
        QVERIFY(!history.isComplete());
        // finish completes the history: the rest callback first, then the waiters.
        history.finish();
        QVERIFY(history.isComplete());
        QCOMPARE(order, (QStringList{QStringLiteral("rest"), QStringLiteral("waited")}));
        QVERIFY(rest && rest->items);
        // The rest holds the 120 older clips, newest first: its first text is clips - 1 -
        // firstPageSize, which is 119, and no clip of the page is in it.
        QCOMPARE(rest->items->size(), clips - HistoryReader::firstPageSize);
        QCOMPARE(rest->items->first()->previewText(),
                 QString::number(clips - 1 - HistoryReader::firstPageSize));
        // One content key per rest item, since every clip has its own text and hash.
        QCOMPARE(rest->byContentKey.size(), rest->items->size());
        bool ranAtOnce = false;
        // A waiter added after completion runs at once, inside whenComplete.
        history.whenComplete(this, [&] { ranAtOnce = true; });
        QVERIFY(ranAtOnce);
    }

    // A long history is read in two halves at once, the later one only once the main thread is done with
    // the start-up; the clips come as one read gives them, clips with the same time included.
    void historyReadInHalvesAsInOne()
    {
        TestEnvironment env;
        // A bare store file outside any container.
        const QString path = QDir(env.folder.path()).filePath(QStringLiteral("halves.store"));
        QUuid skipped;
        {
            QString error;
            auto store = SqliteStore::open(path, &error);
            QVERIFY2(store, qPrintable(error));
            const QDateTime start = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);
            for (int i = 0; i < 200; ++i) {
                const auto item = clip(QString::number(i));
                // i / 3 gives three clips per second: clips 0 to 2 share the first second, and 198
                // and 199 share the last.
                item->setCreatedAt(start.addSecs(i / 3)); // three clips to a time, one three at the middle
                store->insert(item);
                // Clip 150 is left out of each read below, which leaves 199.
                if (i == 150) {
                    skipped = item->id();
                }
            }
            QVERIFY(store->save());
        }
        const auto ids = [](const std::optional<DeckItemList>& items) {
            QList<QUuid> list;
            for (const DeckItemPtr& item : items.value_or(DeckItemList{})) {
                list.append(item->id());
            }
            return list;
        };
        // The read with 1'000'000 as third argument is the reference; with 10 the same ids must
        // come in the same order, ties in time included.
        const QList<QUuid> whole = ids(SqliteStore::readAllItems(path, {skipped}, 1'000'000));
        QCOMPARE(whole.size(), 199);
        QCOMPARE(ids(SqliteStore::readAllItems(path, {skipped}, 10)), whole);

        // The gate is shared with the reading thread, which waits on it through the callback
        // passed to readAllItems.
        const auto foreground = std::make_shared<ForegroundGate>();
        foreground->setBusy(true);
        QFuture<std::optional<DeckItemList>> read = QtConcurrent::run([path, skipped, foreground] {
            return SqliteStore::readAllItems(path, {skipped}, 10, [foreground] { foreground->wait(); });
        });
        // After 300 ms the read must still be blocked on the busy gate.
        QTest::qWait(300);
        const bool waited = !read.isFinished();
        // The gate is released before QVERIFY, so a failing check cannot return while the reading
        // thread still waits on it.
        foreground->setBusy(false);
        QVERIFY(waited);
        QCOMPARE(ids(read.result()), whole);
    }

    void damagedStoreRestoresTheBackup()
    {
        TestEnvironment env;
        const auto p = StoreContainer::pathsFor(env.folder.path());
        {
            StoreContainer first(env.folder.path());
            first.setup();
            first.store()->insert(clip(QStringLiteral("kept")));
            first.store()->save();
        }
        launch(env.folder.path()); // takes the backup
        // 8192 bytes of Z leave no valid SQLite header.
        writeFile(p.store, QByteArray(8192, 'Z'));
        QStringList errors;
        StoreContainer container(
            env.folder.path(), [&](const QString&, int, const QString& context) { errors.append(context); });
        QCOMPARE(container.setup(), StoreContainer::Outcome::RestoredBackup);
        QCOMPARE(previews(*container.store()), QStringList{QStringLiteral("kept")});
        // The damaged file is set aside as one copy.
        QCOMPARE(asideCopies(p).size(), 1);
        // Opening the damaged store reports one failure, in the SQLite.init context.
        QCOMPARE(errors, QStringList{QStringLiteral("SQLite.init")});
        // The good backup was not replaced by the damaged file.
        QString error;
        QCOMPARE(previews(*SqliteStore::open(p.backup, &error)), QStringList{QStringLiteral("kept")});
    }

    void damagedStoreAndBackupGiveANewStore()
    {
        TestEnvironment env;
        const auto p = StoreContainer::pathsFor(env.folder.path());
        QDir().mkpath(p.backupFolder);
        // Both files are unreadable: the store holds plain text, the backup 4096 bytes of B.
        writeFile(p.store,
                  "not a database at all, but long enough to look like a header........................");
        writeFile(p.backup, QByteArray(4096, 'B'));
        {
            StoreContainer container(env.folder.path());
            // With nothing to restore, setup sets both aside and starts an empty store.
            QCOMPARE(container.setup(), StoreContainer::Outcome::CreatedEmpty);
            QVERIFY(previews(*container.store()).isEmpty());
            QCOMPARE(asideCopies(p).size(), 2); // the store, then the restored copy of the backup
            container.store()->insert(clip(QStringLiteral("survives the quit")));
            QVERIFY(container.store()->save());
        }
        StoreContainer next(env.folder.path());
        // The new store is sound after the quit and opens normally.
        QCOMPARE(next.setup(), StoreContainer::Outcome::Opened);
        QCOMPARE(previews(*next.store()), QStringList{QStringLiteral("survives the quit")});
        QCOMPARE(asideCopies(p).size(), 2); // no new copy at a good launch
    }

    // A store file that lost our schema opens as a valid, empty database. While a backup holds clips, that
    // is damage: the file is set aside as it was, the backup comes back and stays.
    void emptiedStoreRestoresTheBackup_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("truncated to 0 bytes") << QString();
        QTest::newRow("tables dropped") << QStringLiteral("DROP TABLE DeckItem; DROP TABLE Pinboard");
        QTest::newRow("schema version gone") << QStringLiteral("DELETE FROM Metadata");
    }
    void emptiedStoreRestoresTheBackup()
    {
        QFETCH(QString, damage);
        TestEnvironment env;
        const auto p = StoreContainer::pathsFor(env.folder.path());
        QDir().mkpath(p.dataFolder);
        const QStringList clips{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        addClips(p.store, clips);
        launch(env.folder.path()); // the backup of a good launch
        // The empty damage row truncates the file and removes its log so only the zero-byte file
        // remains; the other rows run their SQL on the store.
        if (damage.isEmpty()) {
            writeFile(p.store, {});
            QFile::remove(p.store + QStringLiteral("-wal"));
        } else {
            runSqliteTool({p.store, damage});
        }
        // The store's bytes after damage, or a marker when it cannot be read, to compare with the
        // copy set aside.
        const QByteArray damaged = [&] {
            QFile file(p.store);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("unreadable");
        }();
        QStringList failures;
        {
            StoreContainer container(
                env.folder.path(), [&](const QString& kind, int, const QString&) { failures.append(kind); });
            QCOMPARE(launch(container), StoreContainer::Outcome::RestoredBackup);
            QCOMPARE(previews(*container.store()), clips);
            // setAside lists full paths of the copies made by this setup: one here, byte-identical
            // to the damaged store.
            QCOMPARE(container.setAside().size(), 1);
            QCOMPARE(container.setAside(), QStringList{p.dataFolder + u'/' + asideCopies(p).value(0)});
            QFile aside(container.setAside().first());
            QVERIFY(aside.open(QIODevice::ReadOnly));
            QCOMPARE(aside.readAll(), damaged); // set aside untouched
        }
        // Every row reports missingSchema, whatever removed the schema.
        QCOMPARE(failures, QStringList{QStringLiteral("missingSchema")});
        // The backup still holds three clips after the restore, and the next launch opens them
        // normally.
        QCOMPARE(SqliteStore::census(p.backup)->clips, 3);
        StoreContainer next(env.folder.path());
        QCOMPARE(launch(next), StoreContainer::Outcome::Opened);
        QCOMPARE(previews(*next.store()), clips);
    }

    // A store that is sound but holds no clip never replaces a backup that holds some, and the backup before
    // the last is kept: one bad launch, or two, always leave something to restore.
    void backupGenerationsSurviveEmptyLaunches()
    {
        TestEnvironment env;
        const auto p = StoreContainer::pathsFor(env.folder.path());
        QDir().mkpath(p.dataFolder);
        // Launches after one clip and after two leave the backup with two clips and the previous
        // backup with one.
        addClips(p.store, {QStringLiteral("a")});
        launch(env.folder.path());
        addClips(p.store, {QStringLiteral("b")});
        launch(env.folder.path());
        QCOMPARE(SqliteStore::census(p.backup)->clips, 2);
        QCOMPARE(SqliteStore::census(p.previousBackup)->clips, 1);
        QCOMPARE(mode(p.previousBackup), 0600);

        // The store emptied while keeping its tables: nothing is restored, but no backup is replaced.
        runSqliteTool({p.store, QStringLiteral("DELETE FROM DeckItem")});
        {
            StoreContainer container(env.folder.path());
            QCOMPARE(container.setup(), StoreContainer::Outcome::Opened);
            // setup still asks for a backup, but refreshBackup reports false and replaces neither
            // generation.
            QVERIFY(container.shouldRefreshBackup());
            QCOMPARE(container.refreshBackup().result(), false);
        }
        QCOMPARE(SqliteStore::census(p.backup)->clips, 2);
        QCOMPARE(SqliteStore::census(p.previousBackup)->clips, 1);

        // Store and backup both empty: the previous generation stays as it is.
        QFile::remove(p.backup);
        // An empty but sound backup, made by addClips with no texts.
        addClips(p.backup, {});
        // This launch finds store and backup both empty; the previous backup keeps its one clip.
        launch(env.folder.path());
        QCOMPARE(SqliteStore::census(p.previousBackup)->clips, 1);

        // ...and is what comes back once the store loses its tables.
        writeFile(p.store, {});
        QFile::remove(p.store + QStringLiteral("-wal"));
        StoreContainer container(env.folder.path());
        // The store lost its tables and the backup is empty, so the restore comes from the
        // previous generation, holding only a.
        QCOMPARE(container.setup(), StoreContainer::Outcome::RestoredBackup);
        QCOMPARE(previews(*container.store()), QStringList{QStringLiteral("a")});
    }

    // The start-up sweep of unreferenced media: a store that is new, emptied or without rows proves nothing
    // while a backup generation still names the files.
    void sweepKeepsWhatBackupsName_data()
    {
        QTest::addColumn<QString>("whatHappened");
        QTest::newRow("store file gone") << QStringLiteral("gone");
        QTest::newRow("store emptied") << QStringLiteral("emptied");
        QTest::newRow("rows deleted") << QStringLiteral("rows");
    }
    void sweepKeepsWhatBackupsName()
    {
        QFETCH(QString, whatHappened);
        TestEnvironment env;
        // The container works in a data subfolder here, and pathsFor names its files there.
        const auto p = StoreContainer::pathsFor(env.folder.filePath(QStringLiteral("data")));
        // Writes a payload and dates it an hour back, older than the sweep's cutoff a minute ago,
        // so only a reference can keep it.
        const auto file = [&](const QString& text) {
            const QString name = env.media->writeTextPayload(text).value->filename;
            QFile handle(env.media->fileURL(name));
            handle.open(QIODevice::ReadWrite);
            handle.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                               QFileDevice::FileModificationTime);
            return name;
        };
        const QString inBackup = file(QStringLiteral("in the backup"));
        const QString inPrevious = file(QStringLiteral("in the previous backup"));
        const QString orphan = file(QStringLiteral("nobody's"));
        // A clip whose thumbnail names the file, so the store references it.
        const auto namingClip = [](const QString& name) {
            auto item = clip(name);
            item->setThumbnailFilename(name);
            return item;
        };
        // Each round saves a clip naming the file, then launches again so a backup takes it;
        // inPrevious goes first, and the check after the loop confirms the previous backup names
        // it.
        for (const QString& name : {inPrevious, inBackup}) {
            {
                StoreContainer container(env.folder.filePath(QStringLiteral("data")));
                launch(container);
                container.waitForBackup();
                container.store()->insert(namingClip(name));
                QVERIFY(container.store()->save());
            }
            StoreContainer container(env.folder.filePath(QStringLiteral("data")));
            launch(container);
            container.waitForBackup();
        }
        QVERIFY(SqliteStore::mediaNames(p.previousBackup)->contains(inPrevious));

        // Each row leaves a store that names nothing: removed with its log, emptied to zero bytes,
        // or with its rows deleted.
        if (whatHappened == QLatin1String("gone")) {
            QFile::remove(p.store);
            QFile::remove(p.store + QStringLiteral("-wal"));
        } else if (whatHappened == QLatin1String("emptied")) {
            writeFile(p.store, {});
            QFile::remove(p.store + QStringLiteral("-wal"));
        } else {
            runSqliteTool({p.store, QStringLiteral("DELETE FROM DeckItem")});
        }
        StoreContainer container(env.folder.filePath(QStringLiteral("data")));
        container.setup();
        DeckCacheManager deck(*env.media, env.settings(), env.statistics());
        deck.configure(container.store());
        // Files older than a minute ago that nothing names are swept; the callback supplies the
        // names held by both backup generations.
        deck.sweepUnreferencedMedia(QDateTime::currentDateTime().addSecs(-60),
                                    [p] { return StoreContainer::mediaNamedByBackups(p); });
        // The sweep deletes in the background, so it is joined before checking.
        env.media->waitForBackgroundWork();
        QVERIFY(QFile::exists(env.media->fileURL(inBackup)));
        QVERIFY(QFile::exists(env.media->fileURL(inPrevious)));
        // Only the file that no generation names is removed.
        QVERIFY(!QFile::exists(env.media->fileURL(orphan)));

        // A backup that cannot be read names unknown files: nothing goes.
        const QString another = file(QStringLiteral("another"));
        // With the previous backup unreadable the names it holds are unknown, so the sweep deletes
        // nothing, not even the new orphan.
        writeFile(p.previousBackup, QByteArray(4096, 'x'));
        deck.sweepUnreferencedMedia(QDateTime::currentDateTime().addSecs(-60),
                                    [p] { return StoreContainer::mediaNamedByBackups(p); });
        env.media->waitForBackgroundWork();
        QVERIFY(QFile::exists(env.media->fileURL(another)));
    }

    void noStoreFileCanBeCreated()
    {
        TestEnvironment env;
        // A file where the data folder should be: nothing can be created below it.
        writeFile(env.folder.filePath(QStringLiteral("varnok")), "in the way");
        StoreContainer container(env.folder.path());
        // With no file possible, setup falls back to an in-memory store that still accepts and
        // saves clips.
        QCOMPARE(container.setup(), StoreContainer::Outcome::InMemory);
        QVERIFY(container.store()->isInMemory());
        container.store()->insert(clip(QStringLiteral("memory only")));
        QVERIFY(container.store()->save());
        QCOMPARE(previews(*container.store()), QStringList{QStringLiteral("memory only")});
    }

    void restartKeepsClipPinAndBoard()
    {
        TestEnvironment env;
        QUuid boardID;
        {
            StoreContainer container(env.folder.path());
            container.setup();
            DeckCacheManager deck(*env.media, env.settings(), env.statistics());
            deck.configure(container.store());
            const auto a = clip(QStringLiteral("remember me"));
            deck.upsertItem(a);
            // All changes go through the deck; nothing calls save on the store directly.
            deck.togglePin(a);
            const auto board = deck.createBoard(QStringLiteral("Work"));
            boardID = board->id();
            deck.putOnBoard(a, board);
        }
        StoreContainer container(env.folder.path());
        QCOMPARE(container.setup(), StoreContainer::Outcome::Opened);
        AppStatisticsManager statistics(*env.defaults); // as the next run reads them
        DeckCacheManager deck(*env.media, env.settings(), statistics);
        deck.configure(container.store());
        QCOMPARE(deck.items().size(), 1);
        const DeckItemPtr a = deck.items().first();
        QCOMPARE(a->previewText(), QStringLiteral("remember me"));
        QVERIFY(a->isPinned());
        QCOMPARE(a->pinboardID(), boardID);
        QCOMPARE(deck.boards().size(), 1);
        // The single upsert of the first run counts as one copy in the statistics read back from
        // defaults.
        QCOMPARE(statistics.totalCopiesCount(), 1);
    }

    void schemaVersionIsRecorded()
    {
        TestEnvironment env;
        StoreContainer container(env.folder.path());
        container.setup();
        // Reads the schema version straight from the file with the sqlite3 program; trimmed drops
        // the trailing newline.
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"),
                     {container.paths().store,
                      QStringLiteral("SELECT value FROM Metadata WHERE key='schemaVersion'")});
        QVERIFY(sqlite.waitForFinished());
        QCOMPARE(sqlite.readAllStandardOutput().trimmed(), QByteArray("1.0.0"));
    }
};

// The store tests run with a core application only, no GUI.
QTEST_GUILESS_MAIN(tst_StoreContainer)
#include "tst_StoreContainer.moc"
