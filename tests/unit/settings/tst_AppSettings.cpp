/*
 * Checks AppSettings against a TestEnvironment that supplies a file-backed UserDefaults, a fake
 * login-item service and a fake accessibility trust source. Each test seeds the defaults file
 * before its first env.settings() call, so values written beforehand act as an earlier profile,
 * and the loading and migration rules run on them during construction. Results are read both
 * through the AppSettings accessors and through a second UserDefaults opened on the same path,
 * which shows what reached the file rather than what is held in memory. Signals are observed with
 * QSignalSpy. Further AppSettings instances built over the same defaults stand for the next start
 * of the application.
 */
#include "TestSupport.h"
#include "core/Notifications.h"
#include "keys/KeyCodes.h"

#include <QtTest>

// QtTest runs the private slots in declaration order; each slot ending in _data feeds rows to the
// slot of the same name without that suffix.
class tst_AppSettings : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A fresh environment has no stored keys, so constructing AppSettings must write every default
    // listed below. Two keys stay absent: the update-check date, because no check has run yet, and
    // the recorded marker, because only a setter call sets it.
    void firstRunWritesEveryDefault()
    {
        TestEnvironment env;
        // The first env.settings() call is what builds AppSettings, so the writes checked below
        // happen here.
        AppSettings& settings = env.settings();
        // Every key the first run must write; a missing one fails with the key's name as the
        // message.
        const QStringList keys{SettingsKeys::openAtLogin,
                               SettingsKeys::soundEffectsEnabled,
                               SettingsKeys::themeMode,
                               SettingsKeys::historyRetention,
                               SettingsKeys::hideDuringScreenSharing,
                               SettingsKeys::showImagePreviews,
                               SettingsKeys::fetchWebsiteMetadata,
                               SettingsKeys::sendAnonymousAnalytics,
                               SettingsKeys::automaticallyCheckForUpdates,
                               SettingsKeys::ignoredAppBundleIDs,
                               SettingsKeys::drawerShortcutKeyCode,
                               SettingsKeys::drawerShortcutModifiers};
        // Read back from the file by a second reader, as the next run would.
        UserDefaults reread(env.defaults->path());
        for (const QString& key : keys) {
            QVERIFY2(reread.contains(key), qPrintable(key));
        }
        // No check has run, so no date is stored; an absent key is how "never checked" is kept, as
        // clearing the date further down also shows.
        QVERIFY(!reread.contains(SettingsKeys::lastUpdateCheckDate));
        // Enum settings are stored as capitalised raw strings ("Dark", "Month"); the loading rows
        // show that lower-case "light" is not accepted when read back.
        QCOMPARE(reread.stringForKey(SettingsKeys::themeMode), QStringLiteral("Dark"));
        QCOMPARE(reread.stringForKey(SettingsKeys::historyRetention), QStringLiteral("Month"));
        QCOMPARE(reread.stringArrayForKey(SettingsKeys::ignoredAppBundleIDs),
                 AppSettings::defaultIgnoredAppBundleIDs);
        // Key code 9 is the stored form of KeyCodes::v, and 0x60000 the stored form of shiftMask |
        // controlMask, as the in-memory checks below confirm.
        QCOMPARE(reread.integerForKey(SettingsKeys::drawerShortcutKeyCode), 9);
        QCOMPARE(reread.integerForKey(SettingsKeys::drawerShortcutModifiers), 0x60000);
        // The first run leaves the shortcut unmarked, which is how a later start can tell a
        // written default from a user's recording.
        QVERIFY(!reread.contains(SettingsKeys::drawerShortcutRecorded));

        QVERIFY(settings.openAtLogin());
        QCOMPARE(settings.themeMode(), AppThemeMode::dark);
        // Shift+Super+V: no application's own chord (Shift+Ctrl+V pastes in terminals).
        QCOMPARE(settings.drawerShortcutModifiers(), quint64(KeyCodes::shiftMask | KeyCodes::controlMask));
        QCOMPARE(settings.drawerShortcutKeyCode(), KeyCodes::v);
        // The fake trust source starts out trusted, so accessibility reads as granted right after
        // construction.
        QVERIFY(settings.isAccessibilityGranted());
    }

    // A profile of an earlier version holds the shortcut it was given: the earlier default (Shift+Ctrl+V,
    // written on the first run) moves to the new one; anything the user recorded stays, also a recorded
    // Shift+Ctrl+V once recordings are marked.
    void earlierProfilesKeepRecordedShortcuts_data()
    {
        // Each row is a profile as an earlier version left it (key code, modifiers, recorded
        // marker present or not) plus the modifiers that loading must end with.
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<qulonglong>("modifiers");
        QTest::addColumn<bool>("recorded");
        QTest::addColumn<qulonglong>("expectedModifiers");
        // Only this exact combination (key 9, modifiers 0x120000, no marker) is moved to 0x60000;
        // each other row changes one of the three and keeps its modifiers as stored.
        QTest::newRow("earlier default") << 9 << qulonglong(0x120000) << false << qulonglong(0x60000);
        QTest::newRow("earlier default, recorded")
            << 9 << qulonglong(0x120000) << true << qulonglong(0x120000);
        QTest::newRow("other key, same modifiers")
            << 40 << qulonglong(0x120000) << false << qulonglong(0x120000);
        QTest::newRow("other modifiers") << 9 << qulonglong(0x180000) << false << qulonglong(0x180000);
    }

    // Seeds the profile before the first env.settings() call so the migration runs during
    // construction, then checks that memory and file agree.
    void earlierProfilesKeepRecordedShortcuts()
    {
        QFETCH(int, keyCode);
        QFETCH(qulonglong, modifiers);
        QFETCH(bool, recorded);
        QFETCH(qulonglong, expectedModifiers);
        TestEnvironment env;
        env.defaults->set(SettingsKeys::drawerShortcutKeyCode, keyCode);
        env.defaults->set(SettingsKeys::drawerShortcutModifiers, modifiers);
        if (recorded) {
            env.defaults->set(SettingsKeys::drawerShortcutRecorded, true);
        }
        AppSettings& settings = env.settings();
        // The migration never rewrites the key code, only the modifiers.
        QCOMPARE(int(settings.drawerShortcutKeyCode()), keyCode);
        QCOMPARE(qulonglong(settings.drawerShortcutModifiers()), expectedModifiers);
        // Rereading the file shows the migrated value was written, not just held in memory.
        UserDefaults reread(env.defaults->path());
        QCOMPARE(qulonglong(reread.integerForKey(SettingsKeys::drawerShortcutModifiers)), expectedModifiers);

        // Recording marks the profile, so the next start keeps even the earlier default.
        settings.setDrawerShortcutModifiers(0x120000);
        // Calling the setters marks the profile as recorded, so in every row, including the
        // unmarked earlier default, a fresh AppSettings keeps 0x120000 instead of migrating it.
        settings.setDrawerShortcutKeyCode(9);
        // A second instance over the same defaults, login items and trust stands for the next
        // start.
        AppSettings next(*env.defaults, env.loginItems, env.trust);
        QCOMPARE(next.drawerShortcutModifiers(), quint64(0x120000));
    }

    // The first run writes "open at login" as on and registers the login item with it; a later run with the
    // switch on writes the entry again only where it went missing, and a run with it off leaves it alone.
    void firstRunRegistersTheLoginItem()
    {
        TestEnvironment env;
        // Constructing the settings is all that is needed: the first run writes openAtLogin as
        // true and registers the login item once.
        env.settings();
        QCOMPARE(env.loginItems.registerCalls, 1);
        QCOMPARE(env.loginItems.status(), LoginItemService::Status::Enabled);

        // The fake still reports Enabled, so a second start makes no further register call.
        AppSettings again(*env.defaults, env.loginItems, env.trust);
        QCOMPARE(env.loginItems.registerCalls, 1);
        // Setting NotRegistered models an entry removed outside the app; the next construction
        // registers it again, bringing the count to 2.
        env.loginItems.setStatus(LoginItemService::Status::NotRegistered); // the entry went missing
        AppSettings missing(*env.defaults, env.loginItems, env.trust);
        QCOMPARE(env.loginItems.registerCalls, 2);
        QCOMPARE(env.loginItems.status(), LoginItemService::Status::Enabled);

        TestEnvironment off;
        // A stored false is respected at construction: neither register nor unregister is called.
        off.defaults->set(SettingsKeys::openAtLogin, false);
        QVERIFY(!off.settings().openAtLogin());
        QCOMPARE(off.loginItems.registerCalls, 0);
        QCOMPARE(off.loginItems.unregisterCalls, 0);

        TestEnvironment approval;
        // RequiresApproval counts as present, so no register call is made even though openAtLogin
        // reads true.
        approval.loginItems.setStatus(LoginItemService::Status::RequiresApproval);
        QVERIFY(approval.settings().openAtLogin());
        QCOMPARE(approval.loginItems.registerCalls, 0);

        // A copy that cannot open at login (run from its build folder) registers nothing, ever, and says why.
        TestEnvironment fromBuild;
        // With a reason set on the fake, AppSettings reports that same reason, and neither setter
        // call below reaches register.
        fromBuild.loginItems.reason = QStringLiteral("from its build folder");
        QCOMPARE(fromBuild.settings().openAtLoginUnavailableReason(), fromBuild.loginItems.reason);
        fromBuild.settings().setOpenAtLogin(false);
        fromBuild.settings().setOpenAtLogin(true);
        QCOMPARE(fromBuild.loginItems.registerCalls, 0);
    }

    // Each row stores a raw value before the first load and gives the expected reading as a
    // string, built per key by the test below.
    void loadingRules_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("loaded");
        QTest::newRow("theme Light") << SettingsKeys::themeMode << QVariant(QStringLiteral("Light"))
                                     << "light";
        // Matching is case-sensitive: lower-case "light" is not the raw value and falls back to
        // dark, just as an unknown string like "Sepia" does.
        QTest::newRow("theme light") << SettingsKeys::themeMode << QVariant(QStringLiteral("light"))
                                     << "dark";
        QTest::newRow("theme nonsense")
            << SettingsKeys::themeMode << QVariant(QStringLiteral("Sepia")) << "dark";
        QTest::newRow("retention Day")
            << SettingsKeys::historyRetention << QVariant(QStringLiteral("Day")) << "Day";
        QTest::newRow("retention Forever")
            << SettingsKeys::historyRetention << QVariant(QStringLiteral("Forever")) << "Forever";
        // An unknown retention falls back to Month, the first-run default.
        QTest::newRow("retention nonsense")
            << SettingsKeys::historyRetention << QVariant(QStringLiteral("Decade")) << "Month";
        // The key code is a quint16, so 70000 and -1 are out of range and load as the default 9,
        // while 49 is kept.
        QTest::newRow("key code too large") << SettingsKeys::drawerShortcutKeyCode << QVariant(70000) << "9";
        QTest::newRow("key code negative") << SettingsKeys::drawerShortcutKeyCode << QVariant(-1) << "9";
        QTest::newRow("key code") << SettingsKeys::drawerShortcutKeyCode << QVariant(49) << "49";
        QTest::newRow("one ignored id")
            << SettingsKeys::ignoredAppBundleIDs << QVariant(QStringList{QStringLiteral("x")}) << "x";
        // A string that does not parse as a date loads as no date at all.
        QTest::newRow("date that is no date")
            << SettingsKeys::lastUpdateCheckDate << QVariant(QStringLiteral("yesterday")) << "none";
    }
    void loadingRules()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        QFETCH(QString, loaded);
        TestEnvironment env;
        env.defaults->set(key, stored);
        AppSettings& s = env.settings();
        QString actual;
        // Each accessor returns a different type, so this branch turns it into one comparable
        // string. The last branch covers lastUpdateCheckDate, the only key left in the data rows.
        if (key == SettingsKeys::themeMode) {
            actual = s.themeMode() == AppThemeMode::light ? QStringLiteral("light") : QStringLiteral("dark");
        } else if (key == SettingsKeys::historyRetention) {
            actual = HistoryRetentionPeriods::rawValue(s.historyRetention());
        } else if (key == SettingsKeys::drawerShortcutKeyCode) {
            actual = QString::number(s.drawerShortcutKeyCode());
        } else if (key == SettingsKeys::ignoredAppBundleIDs) {
            // The accessor returns a set, so the list is built from its iterators; with one
            // element the order of the join cannot matter.
            actual = QStringList(s.ignoredAppBundleIDs().begin(), s.ignoredAppBundleIDs().end()).join(u',');
        } else {
            actual = s.lastUpdateCheckDate() ? s.lastUpdateCheckDate()->toString(Qt::ISODate)
                                             : QStringLiteral("none");
        }
        QCOMPARE(actual, loaded);
        // A bad value stays stored until the next assignment.
        QCOMPARE(env.defaults->object(key), stored);
    }

    void retentionIntervals()
    {
        // timeInterval is in seconds: a day is 24 × 3600 = 86400, a year 365 days = 31536000.
        // Forever has no interval, so the optional is empty.
        QCOMPARE(HistoryRetentionPeriods::timeInterval(HistoryRetentionPeriod::day), 86400.0);
        QCOMPARE(HistoryRetentionPeriods::timeInterval(HistoryRetentionPeriod::year), 31536000.0);
        QVERIFY(!HistoryRetentionPeriods::timeInterval(HistoryRetentionPeriod::forever));
    }

    // Every setter call writes the file and emits its "chosen" signal; the "changed" signal only
    // fires when the value actually differs.
    void assignmentsWriteAndPost()
    {
        TestEnvironment env;
        AppSettings& s = env.settings();
        QSignalSpy retentionChanged(&s, &AppSettings::historyRetentionChanged);
        QSignalSpy retentionChosen(&s, &AppSettings::historyRetentionChosen);
        QSignalSpy shortcutChosen(&s, &AppSettings::drawerShortcutChosen);

        // The same value again still writes and is announced as chosen, but observers of the value hear
        // nothing.
        s.setHistoryRetention(HistoryRetentionPeriod::month);
        // Month is already the value, so no change signal is emitted.
        QCOMPARE(retentionChanged.count(), 0);
        s.setHistoryRetention(HistoryRetentionPeriod::week);
        QCOMPARE(retentionChanged.count(), 1);
        // Both calls count as choices, the unchanged month included.
        QCOMPARE(retentionChosen.count(), 2);
        s.setDrawerShortcutKeyCode(49);
        s.setDrawerShortcutModifiers(0x60000); // the default: unchanged
        // Two setter calls give two drawerShortcutChosen emissions, although the second left the
        // modifiers as they were.
        QCOMPARE(shortcutChosen.count(), 2);

        QCoreApplication::processEvents(); // the appearance applied at creation
        // The spy is created only after the queue has been drained, so a leftover emission from
        // creation cannot be counted.
        QSignalSpy appearance(&s, &AppSettings::appearanceApplied);
        s.setThemeMode(AppThemeMode::light);
        QCOMPARE(appearance.count(), 0); // applied on a later turn
        // QTRY_COMPARE spins the event loop until the queued application arrives, carrying the new
        // mode as its argument.
        QTRY_COMPARE(appearance.count(), 1);
        QCOMPARE(appearance.first().first().value<AppThemeMode>(), AppThemeMode::light);

        // A fixed UTC moment that the file must give back unchanged.
        const QDateTime checked(QDate(2026, 1, 2), QTime(3, 4, 5), QTimeZone::utc());
        s.setLastUpdateCheckDate(checked);
        s.setIgnoredAppBundleIDs({QStringLiteral("a"), QStringLiteral("b")});

        UserDefaults reread(env.defaults->path());
        QCOMPARE(reread.stringForKey(SettingsKeys::historyRetention), QStringLiteral("Week"));
        QCOMPARE(reread.stringForKey(SettingsKeys::themeMode), QStringLiteral("Light"));
        QCOMPARE(reread.integerForKey(SettingsKeys::drawerShortcutKeyCode), 49);
        QCOMPARE(reread.dateForKey(SettingsKeys::lastUpdateCheckDate), checked);
        // A set has no defined order, so the list read back is sorted before comparing.
        QStringList ignored = reread.stringArrayForKey(SettingsKeys::ignoredAppBundleIDs);
        ignored.sort();
        QCOMPARE(ignored, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

        // Clearing the date removes the key from the file instead of storing an empty value.
        s.setLastUpdateCheckDate(std::nullopt);
        QVERIFY(!UserDefaults(env.defaults->path()).contains(SettingsKeys::lastUpdateCheckDate));
    }

    // Each row puts the fake service in a status, sets the switch, and gives the number of
    // register and unregister calls that must follow.
    void loginItem_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("value");
        QTest::addColumn<int>("registers");
        QTest::addColumn<int>("unregisters");
        QTest::newRow("on, not registered") << int(LoginItemService::Status::NotRegistered) << true << 1 << 0;
        QTest::newRow("on, already enabled") << int(LoginItemService::Status::Enabled) << true << 0 << 0;
        // Only an Enabled entry is unregistered when the switch goes off; NotRegistered and
        // NotFound need nothing.
        QTest::newRow("off, enabled") << int(LoginItemService::Status::Enabled) << false << 0 << 1;
        QTest::newRow("off, not registered")
            << int(LoginItemService::Status::NotRegistered) << false << 0 << 0;
        // An entry awaiting approval is left as it is, so turning the switch on calls nothing.
        QTest::newRow("on, needs approval")
            << int(LoginItemService::Status::RequiresApproval) << true << 0 << 0;
        QTest::newRow("off, not found") << int(LoginItemService::Status::NotFound) << false << 0 << 0;
    }
    void loginItem()
    {
        QFETCH(int, status);
        QFETCH(bool, value);
        QFETCH(int, registers);
        QFETCH(int, unregisters);
        TestEnvironment env;
        env.settings();
        // Clears the count left by the first-run registration so that only the setter's calls are
        // measured; the first run makes no unregister call, so that count starts at zero already.
        env.loginItems.registerCalls = 0;
        env.loginItems.setStatus(LoginItemService::Status(status));
        env.settings().setOpenAtLogin(value);
        QCOMPARE(env.loginItems.registerCalls, registers);
        QCOMPARE(env.loginItems.unregisterCalls, unregisters);
        // The stored switch follows the value in every row, whether or not the service was called.
        QCOMPARE(env.defaults->boolForKey(SettingsKeys::openAtLogin), value);
    }

    void accessibilityRefresh()
    {
        TestEnvironment env;
        AppSettings& s = env.settings();
        QSignalSpy changed(&s, &AppSettings::isAccessibilityGrantedChanged);
        // Rechecking while still trusted finds no difference, so nothing is emitted.
        s.refreshAccessibilityStatus();
        QCOMPARE(changed.count(), 0);
        // The status is only reread on refresh: after the fake turns untrusted, the next refresh
        // emits once and reads as not granted.
        env.trust.trusted = false;
        s.refreshAccessibilityStatus();
        QCOMPARE(changed.count(), 1);
        QVERIFY(!s.isAccessibilityGranted());
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, which is enough because no window is
// shown; the moc include supplies the Q_OBJECT code for this single-file test class.
QTEST_GUILESS_MAIN(tst_AppSettings)
#include "tst_AppSettings.moc"
