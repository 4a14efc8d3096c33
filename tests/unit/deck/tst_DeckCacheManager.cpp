/*
 * Unit tests for DeckCacheManager. Each test builds a fresh TestEnvironment (clock, media,
 * settings, statistics) and a store, either in memory or an SQLite file. The tests then check four
 * things: the deck's front-first item list, the store's records, media files on disk, and emitted
 * signals. The deck records nothing until configure() gives it a store, and configure() also runs
 * the load-time retention and demo-clip cleanup. When a HistoryReader is passed, the first page
 * arrives synchronously and older clips join later. Tests therefore wait with QTRY macros and
 * waitForBackgroundWork() before reading the deck, reopening the store or checking disk.
 */
#include "TestSupport.h"
#include "deck/DeckCacheManager.h"
#include "model/Pinboard.h"
#include "statistics/AppStatisticsManager.h"
#include "storage/MemoryStoreContext.h"
#include "storage/SqliteStore.h"

#include <QImage>
#include <QtTest>

namespace {
// Builds a clip whose content hash doubles as its preview text. A default (invalid) time means the
// shared clock's now, so advancing the test clock controls ordering.
DeckItemPtr clip(const QString& hash, const QDateTime& at = {}, std::optional<QUuid> board = std::nullopt)
{
    return std::make_shared<DeckItem>(
        DeckItem::Attributes{.id = QUuid::createUuid(),
                             .contentHash = hash,
                             .previewText = hash,
                             .createdAt = at.isValid() ? at : Clock::shared().now(),
                             .pinboardID = board});
}

// Lists content hashes in deck order, front (newest) first, so a single comparison checks both
// membership and order.
QStringList hashes(const DeckCacheManager& deck)
{
    QStringList list;
    for (const auto& item : deck.items()) {
        list.append(item->contentHash());
    }
    return list;
}
} // namespace

class tst_DeckCacheManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void upsertMovesDuplicatesToTheFront()
    {
        TestEnvironment env;
        MemoryStoreContext store;
        DeckCacheManager deck(*env.media, env.settings(), env.statistics());
        deck.configure(&store);
        // Compared as a delta because the environment's statistics may not start at zero.
        const qint64 copiesBefore = env.statistics().totalCopiesCount();

        const auto a = clip(QStringLiteral("A"));
        deck.upsertItem(a);
        deck.upsertItem(clip(QStringLiteral("B")));
        // Pin and board are set directly on the stored object, to check that the later re-copy of
        // the same content keeps them.
        a->setIsPinned(true);
        const QUuid board = QUuid::createUuid();
        a->setPinboardID(board);
        // Moves the clock 60 seconds so the re-copy's timestamp differs and the refresh of
        // createdAt on the kept clip is visible.
        env.clock.advance(60);
        const auto again = clip(QStringLiteral("A"));
        deck.upsertItem(again);

        QCOMPARE(hashes(deck), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
        QCOMPARE(deck.items().first(), a); // the existing clip stays, the new object is dropped
        QVERIFY(!store.contains(again));
        QCOMPARE(a->createdAt(), env.clock.now());
        QVERIFY(a->isPinned());
        QCOMPARE(a->pinboardID(), board); // a copy without a board keeps the clip's board
        // Every upsert counts as a copy, merged or not: A, B and the second A make 3.
        QCOMPARE(env.statistics().totalCopiesCount() - copiesBefore, 3);

        // A clip typed for another board takes the existing clip there.
        const QUuid other = QUuid::createUuid();
        // The duplicate carries a board, so the existing B moves to the front and takes that
        // board; no third record is stored.
        deck.upsertItem(clip(QStringLiteral("B"), {}, other));
        QCOMPARE(hashes(deck), (QStringList{QStringLiteral("B"), QStringLiteral("A")}));
        QCOMPARE(deck.items().first()->pinboardID(), other);
        QCOMPARE(store.count(), 2);
    }

    // The store holds two X records, 10 seconds apart. Loading sorts newest first, so the newer X
    // sits at index 1 and is the one the hash lookup must return.
    void indexAgreesWithFrontToBackScan()
    {
        // A store written elsewhere can hold one content twice; the front one is the match.
        TestEnvironment env;
        MemoryStoreContext store;
        const QDateTime t0 = env.clock.now();
        const auto older = clip(QStringLiteral("X"), t0.addSecs(-20));
        const auto newer = clip(QStringLiteral("X"), t0.addSecs(-10));
        store.insert(older);
        store.insert(newer);
        store.insert(clip(QStringLiteral("Y"), t0.addSecs(-5)));
        DeckCacheManager deck(*env.media, env.settings(), env.statistics());
        deck.configure(&store);
        QCOMPARE(hashes(deck), (QStringList{QStringLiteral("Y"), QStringLiteral("X"), QStringLiteral("X")}));
        QCOMPARE(deck.itemWithContentHash(QStringLiteral("X")), newer);

        // The re-copy merges into the newer X, the first match, and moves it to the front ahead of
        // Y.
        deck.upsertItem(clip(QStringLiteral("X")));
        QCOMPARE(deck.items().first(), newer);
        deck.deleteItem(newer);
        // After the matched clip is deleted, the lookup must fall back to the remaining duplicate
        // rather than report nothing.
        QCOMPARE(deck.itemWithContentHash(QStringLiteral("X")), older);
        QVERIFY(!deck.itemWithContentHash(QStringLiteral("Z")));
    }

    void deleteRemovesFilesAndRecord()
    {
        TestEnvironment env;
        MemoryStoreContext store;
        DeckCacheManager deck(*env.media, env.settings(), env.statistics());
        deck.configure(&store);
        // writeTextPayload's result carries an optional value; it is checked before its filename
        // is used.
        const auto saved = env.media->writeTextPayload(QStringLiteral("payload")).value;
        QVERIFY(saved);
        const QString path = env.media->fileURL(saved->filename);
        auto a = std::make_shared<DeckItem>(DeckItem::Attributes{.id = QUuid::createUuid(),
                                                                 .contentHash = QStringLiteral("A"),
                                                                 .payloadFilename = saved->filename,
                                                                 .createdAt = env.clock.now()});
        deck.upsertItem(a);
        // The spy is attached after the upsert, so it counts only the removal.
        QSignalSpy removed(&deck, &DeckCacheManager::itemRemoved);
        deck.deleteItem(a);
        QVERIFY(deck.items().isEmpty());
        QVERIFY(!QFile::exists(path));
        QCOMPARE(store.count(), 0);
        QCOMPARE(removed.count(), 1);

        // A clip no longer in the deck still loses its files and its record.
        const auto gone = std::make_shared<DeckItem>(DeckItem::Attributes{
            .id = QUuid::createUuid(),
            .payloadFilename = env.media->writeTextPayload(QStringLiteral("x")).value->filename});
        store.insert(gone);
        deck.deleteItem(gone);
        QVERIFY(!QFile::exists(env.media->fileURL(*gone->payloadFilename())));
        QCOMPARE(store.count(), 0);
        QCOMPARE(removed.count(), 1);
    }

    void pinStaysInPlace()
    {
        TestEnvironment env;
        MemoryStoreContext store;
        DeckCacheManager deck(*env.media, env.settings(), env.statistics());
        deck.configure(&store);
        const auto a = clip(QStringLiteral("A"));
        deck.upsertItem(a);
        deck.upsertItem(clip(QStringLiteral("B")));
        // Pinning does not reorder: A went in first and B in front of it, so A stays last.
        deck.togglePin(a);
        QVERIFY(a->isPinned());
        QCOMPARE(deck.items().last(), a);
        deck.togglePin(a);
        QVERIFY(!a->isPinned());
    }

    void unconfiguredDeckRecordsNothing()
    {
        TestEnvironment env;
        // No configure() call: the deck has no store, so upserts are ignored and no copy is
        // counted.
        DeckCacheManager deck(*env.media, env.settings(), env.statistics());
        const qint64 copiesBefore = env.statistics().totalCopiesCount();
        const auto a = clip(QStringLiteral("A"));
        deck.upsertItem(a);
        QVERIFY(deck.items().isEmpty());
        QCOMPARE(env.statistics().totalCopiesCount(), copiesBefore);
        deck.togglePin(a); // flips, saves nothing
        QVERIFY(a->isPinned());
    }

    // Ages are in seconds before the clock's now. A week is 604800 seconds and its boundary is
    // inclusive: exactly a week is kept, one second more is pruned. A pin protects any age, but
    // being on a board alone does not. A month is taken as 30 days (2592000 seconds), and the year
    // row is 365 days plus one second.
    void retention_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<qint64>("age");
        QTest::addColumn<bool>("pinned");
        QTest::addColumn<bool>("onBoard");
        QTest::addColumn<bool>("kept");
        QTest::newRow("week, a second past") << "Week" << qint64(604801) << false << false << false;
        QTest::newRow("week, exactly") << "Week" << qint64(604800) << false << false << true;
        QTest::newRow("week, pinned") << "Week" << qint64(9000000) << true << false << true;
        QTest::newRow("week, on a board") << "Week" << qint64(604801) << false << true << false;
        QTest::newRow("day") << "Day" << qint64(86401) << false << false << false;
        QTest::newRow("month is 30 days") << "Month" << qint64(2592000) << false << false << true;
        QTest::newRow("year") << "Year" << qint64(31536001) << false << false << false;
        QTest::newRow("forever") << "Forever" << qint64(999999999) << false << false << true;
    }
    void retention()
    {
        QFETCH(QString, period);
        QFETCH(qint64, age);
        QFETCH(bool, pinned);
        QFETCH(bool, onBoard);
        QFETCH(bool, kept);
        TestEnvironment env;
        // fromRawValue returns an optional; every row uses a raw name it accepts.
        env.settings().setHistoryRetention(*HistoryRetentionPeriods::fromRawValue(period));
        MemoryStoreContext store;
        const auto saved = env.media->writeTextPayload(QStringLiteral("payload")).value;
        auto old = std::make_shared<DeckItem>(DeckItem::Attributes{
            .id = QUuid::createUuid(),
            .contentHash = QStringLiteral("old"),
            .payloadFilename = saved->filename,
            .createdAt = env.clock.now().addSecs(-age),
            .isPinned = pinned,
            .pinboardID = onBoard ? std::optional<QUuid>(QUuid::createUuid()) : std::nullopt});
        store.insert(old);
        DeckCacheManager deck(*env.media, env.settings(), env.statistics());
        // configure() runs the retention pass at load. A pruned clip loses its deck entry, its
        // store record and its payload file, so all three are checked.
        deck.configure(&store); // the pass at start-up
        QCOMPARE(deck.items().size(), kept ? 1 : 0);
        QCOMPARE(store.count(), kept ? 1 : 0);
        QCOMPARE(QFile::exists(env.media->fileURL(saved->filename)), kept);
    }

    void pruningManyClipsIsOnePass()
    {
        TestEnvironment env;
        env.settings().setHistoryRetention(HistoryRetentionPeriod::week);
        const QString path = env.folder.filePath(QStringLiteral("prune.store"));
        QString error;
        auto store = SqliteStore::open(path, &error);
        QVERIFY2(store, qPrintable(error));
        // 1,000 clips older than a week (every tenth pinned, every fourth with a file) behind 500 newer ones.
        QStringList prunedFiles;
        QStringList keptFiles;
        for (int i = 0; i < 1500; ++i) {
            const bool old = i >= 500;
            const bool pinned = old && i % 10 == 0;
            std::optional<QString> file;
            if (i % 4 == 0) {
                file = env.media->writeTextPayload(QString::number(i)).value->filename;
                (old && !pinned ? prunedFiles : keptFiles).append(*file);
            }
            store->insert(std::make_shared<DeckItem>(
                DeckItem::Attributes{.id = QUuid::createUuid(),
                                     .contentHash = QString::number(i),
                                     .payloadFilename = file,
                                     .createdAt = env.clock.now().addSecs(old ? -8 * 86400 - i : -i),
                                     .isPinned = pinned}));
        }
        // The rows must be committed to the file before the deck reads them.
        QVERIFY(store->save());

        DeckCacheManager deck(*env.media, env.settings(), env.statistics());
        QSignalSpy resets(&deck, &DeckCacheManager::itemsReset);
        QSignalSpy removed(&deck, &DeckCacheManager::itemRemoved);
        HistoryReader history;
        // Passing a HistoryReader splits loading: one page synchronously, the rest in the
        // background, and retention waits for the full set.
        deck.configure(store.get(), &history);
        // The newest clips at once; retention waits for the older ones, read in the background.
        QCOMPARE(deck.items().size(), HistoryReader::firstPageSize);
        QVERIFY(!deck.isComplete());
        QTRY_VERIFY(deck.isComplete());
        // 500 newer clips plus 100 pinned old ones gives 600. The first old survivor is clip 500,
        // and the oldest is 1490, the largest multiple of 10 below 1500.
        QCOMPARE(deck.items().size(), 600);
        QCOMPARE(hashes(deck).first(), QStringLiteral("0"));
        QCOMPARE(hashes(deck).at(500), QStringLiteral("500"));
        QCOMPARE(hashes(deck).last(), QStringLiteral("1490"));
        QVERIFY(std::is_sorted(deck.items().cbegin(), deck.items().cend(),
                               [](const auto& a, const auto& b) { return a->createdAt() > b->createdAt(); }));
        // The views hear of it once (after the load), not once per clip.
        QCOMPARE(resets.count(), 2);
        QCOMPARE(removed.count(), 0);
        // A copy made while the deletion commits in the background is stored right after it.
        deck.upsertItem(clip(QStringLiteral("new")));
        store->waitForBackgroundWork();
        QVERIFY(!store->hasPendingChanges());
        // A second SqliteStore opened on the same path reads only what was committed: 600
        // survivors plus the new clip.
        QCOMPARE(SqliteStore::open(path, &error)->fetchAllItemsNewestFirst()->size(), 601);
        // File deletion runs on the media worker and must finish before files are checked.
        env.media->waitForBackgroundWork();
        for (const QString& name : std::as_const(prunedFiles)) {
            QVERIFY2(!QFile::exists(env.media->fileURL(name)), qPrintable(name));
        }
        for (const QString& name : std::as_const(keptFiles)) {
            QVERIFY2(QFile::exists(env.media->fileURL(name)), qPrintable(name));
        }
        // A later copy finds its duplicate among the clips that stayed.
        deck.upsertItem(clip(QStringLiteral("1490")));
        QCOMPARE(deck.items().size(), 601);
        QCOMPARE(hashes(deck).first(), QStringLiteral("1490"));
    }

    // A long history: the newest clips at once, the rest read on another thread. What happens meanwhile
    // (a copy of a clip not read yet, a deletion, a deleted board) holds once the rest has joined.
    void olderClipsJoinAfterTheNewest()
    {
        TestEnvironment env;
        const QString path = env.folder.filePath(QStringLiteral("long.store"));
        QString error;
        auto store = SqliteStore::open(path, &error);
        QVERIFY2(store, qPrintable(error));
        // Two boards let one older clip be pinned on a board that survives while another sits on a
        // board that gets deleted.
        const auto work = std::make_shared<Pinboard>(Pinboard::Attributes{.title = QStringLiteral("Work")});
        const auto home = std::make_shared<Pinboard>(Pinboard::Attributes{.title = QStringLiteral("Home")});
        store->insertBoard(work);
        store->insertBoard(home);
        const int count = 1200;
        const int pinnedOnWork = 900;
        const int onHome = 1000;
        QString pinnedFile;
        // Clip i is i+10 seconds old, so clip 0 is newest. Clip 900 is pinned on Work and owns a
        // payload file; clip 1000 is on Home.
        for (int i = 0; i < count; ++i) {
            std::optional<QString> file;
            if (i == pinnedOnWork) {
                file = pinnedFile = env.media->writeTextPayload(QStringLiteral("older copy")).value->filename;
            }
            store->insert(std::make_shared<DeckItem>(
                DeckItem::Attributes{.id = QUuid::createUuid(),
                                     .contentHash = QString::number(i),
                                     .payloadFilename = file,
                                     .createdAt = env.clock.now().addSecs(-i - 10),
                                     .isPinned = i == pinnedOnWork,
                                     .pinboardID = i == pinnedOnWork ? std::optional(work->id())
                                                   : i == onHome     ? std::optional(home->id())
                                                                     : std::nullopt}));
        }
        QVERIFY(store->save());

        DeckCacheManager deck(*env.media, env.settings(), env.statistics());
        QSignalSpy appended(&deck, &DeckCacheManager::itemsAppended);
        QSignalSpy finished(&deck, &DeckCacheManager::loadingFinished);
        HistoryReader history;
        deck.configure(store.get(), &history);
        QCOMPARE(deck.items().size(), HistoryReader::firstPageSize);
        QCOMPARE(hashes(deck).first(), QStringLiteral("0"));
        QVERIFY(!deck.isComplete());
        bool ranWhenComplete = false;
        // The callback records isComplete() at the moment it runs, so the later check expects the
        // deck to be complete before whenComplete callbacks fire.
        history.whenComplete(this, [&] { ranWhenComplete = deck.isComplete(); });

        // Per the test's own comment, clip 900 has not been read yet at this point. Its copy goes
        // in as a new front clip and only merges once the older clip arrives.
        const auto copy = clip(QString::number(pinnedOnWork));
        deck.upsertItem(copy);
        QCOMPARE(deck.items().first(), copy);
        // With the copy at the front, index 1 is the newest stored clip, hash 0.
        const DeckItemPtr deleted = deck.items().at(1);
        deck.deleteItem(deleted);
        deck.deleteBoard(home);

        QTRY_VERIFY(deck.isComplete());
        // The background rest joins as a single append and a single finish signal.
        QCOMPARE(appended.count(), 1);
        QCOMPARE(finished.count(), 1);
        QVERIFY(ranWhenComplete);
        // The copy stays, as the only clip with its content, with the older clip's pin and board; the
        // deleted clip does not come back; the older clip on the deleted board is on none.
        QCOMPARE(deck.items().size(), count - 1);
        QCOMPARE(hashes(deck).count(QString::number(pinnedOnWork)), 1);
        QCOMPARE(deck.items().first(), copy);
        QVERIFY(copy->isPinned());
        QCOMPARE(copy->pinboardID(), work->id());
        QVERIFY(!hashes(deck).contains(deleted->contentHash()));
        QVERIFY(std::is_sorted(deck.items().cbegin(), deck.items().cend(),
                               [](const auto& a, const auto& b) { return a->createdAt() > b->createdAt(); }));
        for (const DeckItemPtr& item : deck.items()) {
            QVERIFY(item->pinboardID() != home->id());
        }
        QCOMPARE(deck.itemWithContentHash(QStringLiteral("1199"))->contentHash(), QStringLiteral("1199"));
        env.media->waitForBackgroundWork();
        // The merged-away older clip's payload file is deleted, even though its pin and board live
        // on in the copy.
        QVERIFY(!QFile::exists(env.media->fileURL(pinnedFile)));

        // The store says the same.
        store->waitForBackgroundWork();
        const auto stored = SqliteStore::open(path, &error)->fetchAllItemsNewestFirst();
        QVERIFY(stored);
        QCOMPARE(stored->size(), count - 1);
        QCOMPARE(stored->first()->id(), copy->id());
        QVERIFY(stored->first()->isPinned());
        QCOMPARE(stored->first()->pinboardID(), work->id());
        for (const DeckItemPtr& item : *stored) {
            QVERIFY(item->pinboardID() != home->id());
            QVERIFY(item->id() != deleted->id());
        }
    }

    void sweepRemovesOnlyOldFilesThatNoClipNames()
    {
        TestEnvironment env;
        MemoryStoreContext store;
        // Writes a payload and back-dates its modification time by age seconds. The handle is
        // opened because setFileTime needs an open file.
        const auto file = [&](const QString& text, qint64 age) {
            const QString name = env.media->writeTextPayload(text).value->filename;
            QFile handle(env.media->fileURL(name));
            handle.open(QIODevice::ReadWrite);
            handle.setFileTime(QDateTime::currentDateTime().addSecs(-age), QFileDevice::FileModificationTime);
            return name;
        };
        const QString payload = file(QStringLiteral("payload"), 3600);
        const QString thumbnail = file(QStringLiteral("thumbnail"), 3600);
        const QString hero = file(QStringLiteral("hero"), 3600);
        const QString orphan = file(QStringLiteral("orphan"), 3600);
        // An age of 0 makes this file newer than the sweep's cutoff, so it stands for a file whose
        // clip is not committed yet.
        const QString inFlight = file(QStringLiteral("written after the last commit"), 0);
        store.insert(std::make_shared<DeckItem>(DeckItem::Attributes{.id = QUuid::createUuid(),
                                                                     .contentHash = QStringLiteral("image"),
                                                                     .payloadFilename = payload,
                                                                     .thumbnailFilename = thumbnail,
                                                                     .createdAt = env.clock.now()}));
        store.insert(std::make_shared<DeckItem>(DeckItem::Attributes{.id = QUuid::createUuid(),
                                                                     .contentHash = QStringLiteral("link"),
                                                                     .urlHeroImageFilename = hero,
                                                                     .createdAt = env.clock.now()}));
        DeckCacheManager deck(*env.media, env.settings(), env.statistics());
        deck.configure(&store);
        // The cutoff is 60 seconds ago. Only orphan is both older than that and named by no clip
        // field. Payload, thumbnail and hero-image names all count as references, and inFlight is
        // too new to touch.
        deck.sweepUnreferencedMedia(QDateTime::currentDateTime().addSecs(-60));
        env.media->waitForBackgroundWork();
        QStringList left = QDir(env.media->mediaDirectory()).entryList(QDir::Files);
        QStringList expected{payload, thumbnail, hero, inFlight};
        left.sort();
        expected.sort();
        QCOMPARE(left, expected);
        QVERIFY(!QFile::exists(env.media->fileURL(orphan)));
    }

    void retentionRunsOnNewClipsAndSettingChanges()
    {
        TestEnvironment env;
        env.settings().setHistoryRetention(HistoryRetentionPeriod::forever);
        MemoryStoreContext store;
        DeckCacheManager deck(*env.media, env.settings(), env.statistics());
        deck.configure(&store);
        deck.upsertItem(clip(QStringLiteral("A")));
        deck.upsertItem(clip(QStringLiteral("B")));
        const auto pinned = clip(QStringLiteral("P"));
        deck.upsertItem(pinned);
        deck.togglePin(pinned);
        // Two days later, A and B are beyond a one-day period and P is pinned.
        env.clock.advance(2 * 86400);

        // A re-copy moves a clip and restarts its period, but runs no pass.
        deck.upsertItem(clip(QStringLiteral("B")));
        // Setting the same period again must not start a pass; qWait lets the event loop run so a
        // deferred pass would have shown.
        env.settings().setHistoryRetention(HistoryRetentionPeriod::forever);
        QTest::qWait(10);
        QCOMPARE(deck.items().size(), 3);

        // Switching to a day prunes at once (on the next turn of the event loop).
        env.settings().setHistoryRetention(HistoryRetentionPeriod::day);
        // The pass is queued, not run inside the setter, so nothing has changed yet.
        QCOMPARE(deck.items().size(), 3);
        // A is pruned. B was re-copied, which refreshed its time, and P is pinned.
        QTRY_COMPARE(hashes(deck), (QStringList{QStringLiteral("B"), QStringLiteral("P")}));

        // Unpinning makes a clip eligible at the next pass, here the one after a new clip.
        deck.togglePin(pinned);
        deck.upsertItem(clip(QStringLiteral("C")));
        // Unpinned P is two days old and goes in the pass run after C is added.
        QCOMPARE(hashes(deck), (QStringList{QStringLiteral("C"), QStringLiteral("B")}));
    }

    void boards()
    {
        TestEnvironment env;
        MemoryStoreContext store;
        DeckCacheManager deck(*env.media, env.settings(), env.statistics());
        deck.configure(&store);
        // Surrounding whitespace and the newline are trimmed. Omitted emoji and colour fall back
        // to defaults.
        const auto work = deck.createBoard(QStringLiteral("  Work \n"));
        // Advancing the clock gives the two boards distinct creation times for the oldest-first
        // order.
        env.clock.advance(1);
        const auto home =
            deck.createBoard(QStringLiteral("Work"), QStringLiteral("🏠"), QStringLiteral("#FF9F0A"));
        QCOMPARE(work->title(), QStringLiteral("Work"));
        QCOMPARE(work->emoji(), QStringLiteral("📌"));
        QCOMPARE(work->badgeColorHex(), QStringLiteral("#BF5AF2"));
        QCOMPARE(deck.boards(), (QList<PinboardPtr>{work, home})); // oldest first; equal titles are fine

        const auto a = clip(QStringLiteral("A"));
        deck.upsertItem(a);
        deck.togglePin(a);
        deck.putOnBoard(a, work);
        deck.putOnBoard(a, home); // a clip is on one board at most
        QCOMPARE(a->pinboardID(), home->id());
        deck.takeOffBoard(a);
        QVERIFY(!a->pinboardID());

        deck.putOnBoard(a, work);
        deck.filters().setActivePinboardID(work->id());
        // Deleting the active board clears the active board filter. The clip leaves the board but
        // stays in the deck, still pinned.
        deck.deleteBoard(work);
        QVERIFY(!deck.filters().activePinboardID());
        QCOMPARE(deck.items(), DeckItemList{a});
        QVERIFY(!a->pinboardID());
        QVERIFY(a->isPinned());
        QCOMPARE(deck.boards(), QList<PinboardPtr>{home});
    }

    void filtersNotifyOnlyOnChange()
    {
        TestEnvironment env;
        MemoryStoreContext store;
        DeckCacheManager deck(*env.media, env.settings(), env.statistics());
        deck.configure(&store);
        deck.upsertItem(clip(QStringLiteral("alpha")));
        deck.upsertItem(clip(QStringLiteral("beta")));
        QSignalSpy changed(&deck.filters(), &DeckFilters::changed);
        deck.filters().setSearchText(QStringLiteral("ALP"));
        // The second call sets the same text, so only one change is emitted.
        deck.filters().setSearchText(QStringLiteral("ALP"));
        QCOMPARE(changed.count(), 1);
        // items() is unaffected by filters: the newest clip stays in front and both clips remain.
        // The case-insensitive search narrows only filteredItems().
        QCOMPARE(hashes(deck), (QStringList{QStringLiteral("beta"), QStringLiteral("alpha")}));
        QCOMPARE(deck.filteredItems().size(), 1);
        deck.filters().setSearchText({});
        QCOMPARE(deck.filteredItems(), deck.items());
    }

    void demonstrationClipsAreRemovedAtLoad()
    {
        TestEnvironment env;
        MemoryStoreContext store;
        store.insert(clip(QStringLiteral("demo_1")));
        store.insert(clip(QStringLiteral("x_demo_1")));
        DeckCacheManager deck(*env.media, env.settings(), env.statistics());
        deck.configure(&store);
        // demo_1 is removed from deck and store at load, while x_demo_1, which has the same text
        // later in the hash, stays.
        QCOMPARE(hashes(deck), QStringList{QStringLiteral("x_demo_1")});
        QCOMPARE(store.count(), 1);
    }
};

// Runs without a GUI application. The moc include is needed because the Q_OBJECT class is defined
// in this .cpp.
QTEST_GUILESS_MAIN(tst_DeckCacheManager)
#include "tst_DeckCacheManager.moc"
