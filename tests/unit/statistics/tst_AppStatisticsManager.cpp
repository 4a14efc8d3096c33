/*
 * Checks the usage statistics that AppStatisticsManager keeps in a UserDefaults store: copy, paste
 * and per-app counts, day-and-hour slots, first launch date and the largest clip. Most tests write
 * through one manager and read through a second built on the same defaults, which is how the next
 * run sees them. Other tests check that the settings file has owner-only permissions and never
 * holds a clip's text. They also check that seeding from the history fills only values that are
 * still missing, and how shares and time slots are derived from stored maps.
 */
#include "TestSupport.h"

#include "settings/UserDefaults.h"

#include <QtTest>

#include <sys/stat.h>

namespace {
// Each call makes a fresh id, so two clips with the same text and size are still different clips;
// by default it is a 10-byte text clip previewed as "x".
DeckItemPtr copied(const QString& app, const QDateTime& at, qint64 size = 10,
                   const QString& preview = QStringLiteral("x"), DeckItemKind kind = DeckItemKind::text)
{
    return std::make_shared<DeckItem>(DeckItem::Attributes{.id = QUuid::createUuid(),
                                                           .kind = kind,
                                                           .previewText = preview,
                                                           .payloadSizeBytes = size,
                                                           .sourceAppName = app,
                                                           .createdAt = at});
}
} // namespace

class tst_AppStatisticsManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void freshInstallation()
    {
        TestEnvironment env;
        AppStatisticsManager& stats = env.statistics();
        // With no stored date, the manager stores the test clock's time as the first launch and
        // writes it to the defaults.
        QCOMPARE(stats.firstLaunchDate(), env.clock.now());
        QVERIFY(env.defaults->dateForKey(StatisticsKeys::firstLaunchDate));
        // Days on duty count the launch day itself, so a fresh install shows 1 and two days later
        // shows 3.
        QCOMPARE(stats.daysOnDuty(), 1);
        QCOMPARE(stats.recordPayloadFormatted(), QStringLiteral("0 kB"));
        QCOMPARE(stats.recordPayloadTitle(), QStringLiteral("Clipboard Payload"));
        QVERIFY(!stats.recordPayloadDate());
        QVERIFY(!stats.topApplication());
        QVERIFY(stats.topAppsBreakdown().isEmpty());
        QVERIFY(!stats.peakTimeSlot());
        env.clock.advance(86400 * 2);
        QCOMPARE(stats.daysOnDuty(), 3);
    }

    void copiesAreCountedAndKept()
    {
        TestEnvironment env;
        const QDateTime monday2pm(QDate(2026, 3, 2), QTime(14, 30), QTimeZone::utc());
        // Monday is day 2 in the slot keys (Sunday is 1), so all three copies land in slot 2_14.
        env.statistics().recordNewCopy(*copied(QStringLiteral("Editor"), monday2pm));
        env.statistics().recordNewCopy(
            *copied(QStringLiteral("Editor"), monday2pm)); // the same text again counts
        env.statistics().recordNewCopy(
            *copied(QStringLiteral("Shell"), monday2pm, 5000, QStringLiteral("   \n ")));
        env.statistics().recordNewPaste();

        // A new manager on the same defaults must find everything the first one recorded.
        AppStatisticsManager reread(*env.defaults); // the next run
        QCOMPARE(reread.totalCopiesCount(), 3);
        QCOMPARE(reread.totalPastesCount(), 1);
        QCOMPARE(reread.appCounts().value(QStringLiteral("Editor")), 2);
        QCOMPARE(reread.hourlyDistribution().value(QStringLiteral("2_14")), 3);
        QCOMPARE(reread.recordPayloadBytes(), 5000);
        QCOMPARE(reread.recordPayloadTitle(), QStringLiteral("Text Attachment"));
        QCOMPARE(reread.recordPayloadDate(), monday2pm);
        QCOMPARE(reread.recordPayloadFormatted(), QStringLiteral("5.0 kB"));
        QCOMPARE(reread.topApplication()->appName, QStringLiteral("Editor"));
        // Editor made 2 of the 3 copies, 66.67 percent, which rounds to 67.
        QCOMPARE(qRound(reread.topApplication()->percentage), 67);
    }

    // The settings file is the user's alone and keeps no clip's text: the record is titled by its clip's
    // text only while the clip is in the history, and by its kind after that (also in the next run).
    void settingsArePrivateAndKeepNoClipText()
    {
        TestEnvironment env;
        // The file sits two folders deep so that the test can check the permissions of the folder
        // the manager creates.
        const QString path = env.folder.filePath(QStringLiteral("config/varnok/varnok.conf"));
        UserDefaults defaults(path);
        AppStatisticsManager statistics(defaults);
        const QString secret = QStringLiteral("api key sk-live-0123456789");
        const DeckItemPtr big = copied(QStringLiteral("Editor"), env.clock.now(), 900'000, secret);
        statistics.recordNewCopy(*big);
        // Gives the permission bits of a path, or -1 when stat fails, so a missing file fails the
        // comparison instead of passing.
        const auto mode = [](const QString& file) {
            struct stat st {};
            return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
        };
        const auto fileText = [&] {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        // The write may be deferred, so the test waits until the record's size key appears before
        // checking the file's contents.
        QTRY_VERIFY(fileText().contains("recordPayloadBytes"));
        QCOMPARE(mode(path), 0600);
        QCOMPARE(mode(QFileInfo(path).absolutePath()), 0700);
        QVERIFY(!fileText().contains("sk-live"));
        // In memory the title is still the clip's own text, because the clip is in the history.
        QCOMPARE(statistics.recordPayloadTitle(), secret);

        // The next run finds the record's clip in the history again.
        {
            AppStatisticsManager next(defaults);
            // Before seeding, the new run knows only the stored size and kind, so it shows the
            // kind title.
            QCOMPARE(next.recordPayloadTitle(), QStringLiteral("Text Attachment"));
            next.seedFromExistingDatabase({big});
            QCOMPARE(next.recordPayloadTitle(), secret);
        }

        // Same size but a different clip: the record follows the clip's identity, not its size, so
        // the title stays.
        statistics.clipDeleted(
            *copied(QStringLiteral("Editor"), env.clock.now(), 900'000, QStringLiteral("other, same size")));
        QCOMPARE(statistics.recordPayloadTitle(), secret);
        statistics.clipDeleted(*big);
        // Once the record's own clip is deleted, the title falls back to the kind while the byte
        // count is kept.
        QCOMPARE(statistics.recordPayloadTitle(), QStringLiteral("Text Attachment"));
        QCOMPARE(statistics.recordPayloadBytes(), 900'000); // the record's size stays
        AppStatisticsManager after(defaults);
        after.seedFromExistingDatabase({});
        QCOMPARE(after.recordPayloadTitle(), QStringLiteral("Text Attachment"));
        QVERIFY(!fileText().contains("sk-live"));
    }

    // A settings file of an earlier version holds the record clip's text: it leaves the file at the first
    // start, whether the clip is still there or not.
    void earlierRecordTextLeavesTheFile_data()
    {
        QTest::addColumn<bool>("clipStillThere");
        QTest::newRow("clip still there") << true;
        QTest::newRow("clip gone") << false;
    }
    void earlierRecordTextLeavesTheFile()
    {
        // The old file holds the record's text as its title, as an earlier version wrote it.
        QFETCH(bool, clipStillThere);
        TestEnvironment env;
        const QString path = env.folder.filePath(QStringLiteral("old.conf"));
        const QString secret = QStringLiteral("password hunter2 of an older version");
        const DeckItemPtr big = copied(QStringLiteral("Editor"), env.clock.now(), 400'000, secret);
        {
            UserDefaults old(path);
            old.set(StatisticsKeys::recordPayloadBytes, 400'000);
            old.set(StatisticsKeys::recordPayloadTitle, secret);
        }
        UserDefaults defaults(path);
        AppStatisticsManager statistics(defaults);
        // The history holds the record clip only in the first row; in the second the manager must
        // fall back to defaultRecordTitle.
        statistics.seedFromExistingDatabase(clipStillThere ? DeckItemList{big} : DeckItemList{});
        QCOMPARE(statistics.recordPayloadTitle(),
                 clipStillThere ? secret : AppStatisticsManager::defaultRecordTitle);
        // The file is rewritten without the text, possibly after a delay, so both the reread value
        // and the raw bytes are checked.
        QTRY_VERIFY(
            !UserDefaults(path).stringForKey(StatisticsKeys::recordPayloadTitle).contains(u"hunter2"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("hunter2"));
        if (clipStillThere) {
            statistics.clipDeleted(*big);
            QCOMPARE(statistics.recordPayloadTitle(), QStringLiteral("Text Attachment"));
        }
    }

    void seedingFillsOnlyGaps()
    {
        TestEnvironment env;
        DeckItemList history;
        const QDateTime now = env.clock.now();
        // One clip per hour going back 119 hours; i divisible by 3 gives Browser, 40 of 120, and
        // Editor gets the other 80.
        for (int i = 0; i < 120; ++i) {
            history.append(
                copied(i % 3 ? QStringLiteral("Editor") : QStringLiteral("Browser"), now.addSecs(-3600 * i),
                       i == 42 ? 9000 : 10,
                       i == 42 ? QStringLiteral("  the largest clip of them all, by far, and then some  ")
                               : QStringLiteral("x"),
                       DeckItemKind::text));
        }
        AppStatisticsManager& stats = env.statistics();
        stats.seedFromExistingDatabase(history);
        QCOMPARE(stats.totalCopiesCount(), 120);
        QCOMPARE(stats.appCounts().value(QStringLiteral("Editor")), 80);
        QCOMPARE(stats.appCounts().value(QStringLiteral("Browser")), 40);
        qint64 slots = 0;
        for (qint64 n : stats.hourlyDistribution()) {
            slots += n;
        }
        QCOMPARE(slots, 120);
        // The first launch date is moved back to the oldest clip, 119 hours before now.
        QCOMPARE(stats.firstLaunchDate(), now.addSecs(-3600 * 119));
        QCOMPARE(stats.recordPayloadBytes(), 9000);
        // The first 42 characters, leading spaces included, then trimmed.
        QCOMPARE(stats.recordPayloadTitle(), QStringLiteral("the largest clip of them all, by far, an"));

        // A second launch changes nothing that is already there.
        stats.recordNewCopy(*copied(QStringLiteral("Shell"), now));
        stats.seedFromExistingDatabase(history);
        // The second seed finds the counts already set and adds nothing, so only the new copy
        // raises the total from 120 to 121.
        QCOMPARE(stats.totalCopiesCount(), 121);
        QCOMPARE(stats.appCounts().value(QStringLiteral("Editor")), 80);
    }

    void breakdown_data()
    {
        QTest::addColumn<QList<int>>("counts");
        QTest::addColumn<int>("total");
        QTest::addColumn<QStringList>("expected");
        // Beyond three apps the rest fold into Others: 1 plus 1 gives 2 copies, which is 10
        // percent of 20.
        QTest::newRow("five apps") << QList<int>{10, 5, 3, 1, 1} << 20
                                   << QStringList{"a 10 50", "b 5 25", "c 3 15", "Others 2 10"};
        QTest::newRow("exactly three")
            << QList<int>{10, 5, 3} << 40 << QStringList{"a 10 25", "b 5 13", "c 3 8"};
        QTest::newRow("zero counts ignored") << QList<int>{4, 0} << 4 << QStringList{"a 4 100"};
    }
    void breakdown()
    {
        QFETCH(QList<int>, counts);
        QFETCH(int, total);
        QFETCH(QStringList, expected);
        TestEnvironment env;
        QVariantMap apps;
        for (int i = 0; i < counts.size(); ++i) {
            apps.insert(QString(QChar(u'a' + i)), counts[i]);
        }
        env.defaults->set(StatisticsKeys::appCounts, apps);
        // Stored directly in the defaults, so the shares come from these values and not from
        // recorded copies.
        env.defaults->set(StatisticsKeys::totalCopiesCount, total);
        QStringList actual;
        const QList<AppShare> shares = env.statistics().topAppsBreakdown();
        for (const AppShare& share : shares) {
            actual.append(
                QStringLiteral("%1 %2 %3").arg(share.name).arg(share.count).arg(qRound(share.percentage)));
        }
        QCOMPARE(actual, expected);
        // The first share always gets this fixed color, whatever the app is.
        QCOMPARE(shares.first().color, QColor(QStringLiteral("#0A84FF")));
    }

    void timeSlots()
    {
        TestEnvironment env;
        // Keys are day_hour; the slot with zero count is never chosen as quietest, so the slot
        // with one copy wins.
        env.defaults->set(
            StatisticsKeys::hourlyDistribution,
            QVariantMap{{QStringLiteral("1_9"), 7}, {QStringLiteral("7_23"), 1}, {QStringLiteral("3_4"), 0}});
        const auto peak = env.statistics().peakTimeSlot();
        QCOMPARE(peak->dayName, QStringLiteral("Sunday"));
        QCOMPARE(peak->hourRange, QStringLiteral("09:00 – 10:00"));
        QCOMPARE(peak->count, 7);
        const auto quiet = env.statistics().quietestTimeSlot();
        QCOMPARE(quiet->dayName, QStringLiteral("Saturday"));
        QCOMPARE(quiet->hourRange, QStringLiteral("23:00 – 00:00"));
        // A day number outside 1 to 7 still makes a slot named by its number, while a key without
        // exactly two numeric parts gives none.
        QCOMPARE(AppStatisticsManager::timeSlot(QStringLiteral("9_1"), 1)->dayName, QStringLiteral("Day 9"));
        QVERIFY(!AppStatisticsManager::timeSlot(QStringLiteral("1_2_3"), 1));
        QVERIFY(!AppStatisticsManager::timeSlot(QStringLiteral("x_2"), 1));
        // Sunday 2026-03-01 12:00 UTC is slot 1_12.
        QCOMPARE(AppStatisticsManager::keyForDate(env.clock.now()), QStringLiteral("1_12"));
    }
};

QTEST_GUILESS_MAIN(tst_AppStatisticsManager)
#include "tst_AppStatisticsManager.moc"
