#include "StoreSupport.h"
#include "TestSupport.h"
#include "app/AlertPresenter.h"
#include "app/AppDelegate.h"
#include "app/AppLogo.h"
#include "app/InstanceGuard.h"
#include "app/StatusMenu.h"
#include "app/StoreKeeper.h"
#include "deck/DeckCacheManager.h"
#include "drawer/DeckDrawerViewModel.h"
#include "fake/FakeInput.h"
#include "fake/FakePasteboard.h"
#include "fake/FakeServices.h"
#include "fake/FakeWorkspace.h"
#include "platform/PasteboardTypes.h"
#include "service/ClipService.h"
#include "settings/AppSettings.h"
#include "settings/UserDefaults.h"
#include "settingsui/SettingsWindow.h"
#include "settingsui/SettingsWindowViewModel.h"
#include "storage/SqliteStore.h"
#include "storage/StoreContainer.h"
#include "telemetry/TelemetryService.h"
#include "theme/DeckTheme.h"

#include <QDirIterator>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWidget>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Answers every alert with a fixed button and remembers what it showed and the policy at that moment.
class FakeAlertPresenter : public AlertPresenter {
public:
    int runModal(const Alert& alert) override
    {
        shown.append(alert);
        policyWhileShown.append(policy ? policy() : -1);
        if (onShow) {
            return onShow(alert);
        }
        return answer;
    }
    int answer = 1;
    std::function<int(const Alert&)> onShow; // answers instead of `answer` when set
    QList<Alert> shown;
    QList<int> policyWhileShown;
    std::function<int()> policy;
};

// A clip left in the store by an earlier run of varnok in `support`.
void storeEarlierClip(const QString& support, const QString& contentHash, const QString& text = {})
{
    StoreContainer earlier(support);
    earlier.setup();
    earlier.store()->insert(
        std::make_shared<DeckItem>(DeckItem::Attributes{.id = QUuid::createUuid(),
                                                        .contentHash = contentHash,
                                                        .previewText = text,
                                                        .rawText = text,
                                                        .createdAt = QDateTime::currentDateTimeUtc()}));
    QVERIFY(earlier.store()->save());
}

// No file under `folder` (the store, its log, the backups, the media) holds `secret`.
void verifyNoFileHolds(const QString& folder, const QByteArray& secret)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY2(!file.readAll().contains(secret), qPrintable(file.fileName()));
    }
}

// The menu as lines: "-" for a separator, "(text)" for a disabled item, "text [keys]" with a shortcut.
QWidget* findTopLevel(const QString& name)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name) {
            return widget;
        }
    }
    return nullptr;
}

QStringList lines(const QList<QAction*>& actions)
{
    QStringList out;
    for (const QAction* action : actions) {
        if (action->isSeparator()) {
            out << QStringLiteral("-");
            continue;
        }
        QString line = action->isEnabled() ? action->text() : QStringLiteral("(%1)").arg(action->text());
        if (!action->shortcut().isEmpty()) {
            line += QStringLiteral(" [%1]").arg(action->shortcut().toString());
        }
        out << line;
    }
    return out;
}

QAction* actionNamed(const QList<QMenu*>& menus, const QString& text)
{
    for (QMenu* menu : menus) {
        for (QAction* action : menu->actions()) {
            if (action->text() == text) {
                return action;
            }
        }
    }
    return nullptr;
}

} // namespace

// The application on the in-memory platform, with its files and settings in a private folder.
struct AppFixture {
    explicit AppFixture(bool trusted = true, int answer = 1)
    {
        defaults = std::make_unique<UserDefaults>(folder.filePath(QStringLiteral("varnok.conf")));
        // Nothing leaves this machine: both servers are a closed local port.
        defaults->set(TelemetryService::endpointKey, QStringLiteral("http://127.0.0.1:9/v2/"));
        defaults->set(UpdateManager::feedURLKey, QStringLiteral("http://127.0.0.1:9/appcast.json"));

        AppPlatform platform;
        platform.pasteboard = std::make_unique<FakePasteboard>();
        platform.workspace = std::make_unique<FakeWorkspace>();
        auto keySynthesizer = std::make_unique<FakeKeySynthesizer>();
        keys = keySynthesizer.get();
        platform.keys = std::move(keySynthesizer);
        auto hotKeyService = std::make_unique<FakeHotKeyService>();
        hotKeys = hotKeyService.get();
        platform.hotKeys = std::move(hotKeyService);
        platform.loginItems = std::make_unique<FakeLoginItemService>();
        auto trustService = std::make_unique<FakeAccessibilityTrust>();
        trustService->trusted = trusted;
        trust = trustService.get();
        platform.trust = std::move(trustService);
        platform.sounds = std::make_unique<FakeSoundOutput>();
        platform.updateInstaller = std::make_unique<FakeUpdateInstaller>();
        auto alertPresenter = std::make_unique<FakeAlertPresenter>();
        alertPresenter->answer = answer;
        alerts = alertPresenter.get();
        platform.alerts = std::move(alertPresenter);
        auto noticeService = std::make_unique<FakeNoticeService>();
        notices = noticeService.get();
        platform.notices = std::move(noticeService);
        platform.defaults = defaults.get();
        platform.trayAvailable = [this] { return tray; };
        platform.applicationSupport = folder.filePath(QStringLiteral("support"));
        platform.updateOptions = UpdateManager::Options{.currentBuildNumber = 7, .currentVersion = "1.2.0"};
        delegate = std::make_unique<AppDelegate>(std::move(platform));
        alerts->policy = [this] { return int(delegate->activationPolicy()); };
    }

    QTemporaryDir folder;
    std::unique_ptr<UserDefaults> defaults;
    bool tray = true; // the desktop shows tray icons
    std::unique_ptr<AppDelegate> delegate;
    FakeAlertPresenter* alerts = nullptr;
    FakeNoticeService* notices = nullptr;
    FakeAccessibilityTrust* trust = nullptr;
    FakeKeySynthesizer* keys = nullptr;
    FakeHotKeyService* hotKeys = nullptr;
};

class tst_AppDelegate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startsInOrder()
    {
        AppFixture f;
        f.delegate->applicationDidFinishLaunching();
        QCOMPARE(f.delegate->startupSteps(),
                 (QStringList{"shared", "deckPanel", "store", "deckPanelWarmUp", "hotKeyAction",
                              "hotKeyStart", "activationObserver", "monitor", "telemetry", "updateCheck",
                              "applicationIcon", "applicationMenu", "statusMenu", "permissionCheck"}));
        QVERIFY(f.hotKeys->isRegistered(Qt::Key_V, Qt::MetaModifier | Qt::ShiftModifier));
        // Trusted: no alert and no change of policy.
        QVERIFY(f.alerts->shown.isEmpty());
        QCOMPARE(f.delegate->activationPolicy(), AppDelegate::ActivationPolicy::accessory);
        QCOMPARE(f.trust->requests, 0);
    }

    void lockedStoreAsksAndWaits_data()
    {
        QTest::addColumn<bool>("quit");
        QTest::newRow("the user quits") << true;
        QTest::newRow("the program lets go") << false;
    }
    void lockedStoreAsksAndWaits()
    {
        QFETCH(bool, quit);
        AppFixture f;
        const auto paths = StoreContainer::pathsFor(f.folder.filePath(QStringLiteral("support")));
        storeEarlierClip(f.folder.filePath(QStringLiteral("support")), QStringLiteral("kept"));
        // Held longer than varnok waits on its own.
        ForeignStoreLock lock(paths.store, StoreContainer::defaultBusyWaitMs / 1000.0 + 1.5);
        f.alerts->onShow = [&](const Alert& alert) {
            if (quit) {
                return 1;
            }
            lock.waitForRelease();
            return alert.resolvedWhen() ? 0 : 1;
        };
        f.delegate->applicationDidFinishLaunching();
        QCOMPARE(f.alerts->shown.size(), 1);
        QCOMPARE(f.alerts->shown.first().title, QStringLiteral("Your Clip History Is in Use"));
        QVERIFY(f.alerts->shown.first().informativeText.contains(paths.store));
        QCOMPARE(f.alerts->shown.first().buttons, (QStringList{"Try Again", "Quit varnok"}));
        QCOMPARE(f.alerts->policyWhileShown, QList<int>{int(AppDelegate::ActivationPolicy::regular)});
        QCOMPARE(f.delegate->activationPolicy(), AppDelegate::ActivationPolicy::accessory);
        // Never taken for damage: nothing moved aside or restored.
        QVERIFY(QDir(paths.dataFolder).entryList({QStringLiteral("varnok.store.corrupted_*")}).isEmpty());
        if (quit) {
            QCOMPARE(f.delegate->startupSteps(), (QStringList{"shared", "deckPanel"}));
            QVERIFY(!f.delegate->statusMenu());
        } else {
            QCOMPARE(f.delegate->startupSteps().last(), QStringLiteral("permissionCheck"));
            QCOMPARE(f.delegate->deck().items().size(), 1);
        }
    }

    // A launch that could not open the history as it was says so once, naming the file it set aside; a
    // desktop without notifications gets the notice from the tray icon once that is there.
    void recoveryIsTold_data()
    {
        QTest::addColumn<bool>("withBackup");
        QTest::addColumn<bool>("notificationServer");
        QTest::newRow("restored") << true << true;
        QTest::newRow("new history") << false << true;
        QTest::newRow("restored, no notification server") << true << false;
    }
    void recoveryIsTold()
    {
        QFETCH(bool, withBackup);
        QFETCH(bool, notificationServer);
        AppFixture f;
        f.notices->available = notificationServer;
        const QString support = f.folder.filePath(QStringLiteral("support"));
        const auto paths = StoreContainer::pathsFor(support);
        storeEarlierClip(support, QStringLiteral("kept"));
        if (withBackup) {
            StoreContainer second(support);
            second.setup();
            second.refreshBackup().waitForFinished();
        }
        QFile store(paths.store);
        QVERIFY(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Emptied where a backup can stand in; else past reading.
        store.write(withBackup ? QByteArray() : QByteArray(8192, 'Z'));
        store.close();
        QFile::remove(paths.store + QStringLiteral("-wal"));

        f.delegate->applicationDidFinishLaunching();
        QCOMPARE(f.delegate->deck().items().size(), withBackup ? 1 : 0);
        const QStringList aside =
            QDir(paths.dataFolder).entryList({QStringLiteral("varnok.store.corrupted_*")}, QDir::Files);
        if (!notificationServer) {
            QVERIFY(f.notices->shown.isEmpty());
            return; // to the tray icon, which a test session may not have
        }
        QCOMPARE(f.notices->shown.size(), 1);
        QCOMPARE(f.notices->shown.first().title,
                 withBackup ? StoreKeeper::restoredNoticeTitle : StoreKeeper::newHistoryNoticeTitle);
        QCOMPARE(aside.size(), 1);
        QVERIFY2(f.notices->shown.first().body.contains(paths.dataFolder + u'/' + aside.first()),
                 qPrintable(f.notices->shown.first().body));
    }

    // Without a tray varnok would show nothing of itself: it says once how to reach it, with the shortcut
    // only where it holds one.
    void noTrayTellsHowToReachIt_data()
    {
        QTest::addColumn<bool>("tray");
        QTest::addColumn<bool>("shortcutTaken");
        QTest::newRow("a tray") << true << false;
        QTest::newRow("no tray") << false << false;
        QTest::newRow("no tray, the shortcut taken") << false << true;
    }
    void noTrayTellsHowToReachIt()
    {
        QFETCH(bool, tray);
        QFETCH(bool, shortcutTaken);
        AppFixture f;
        f.tray = tray;
        if (shortcutTaken) {
            f.hotKeys->taken.append({Qt::Key_V, Qt::MetaModifier | Qt::ShiftModifier});
        }
        f.delegate->applicationDidFinishLaunching();
        QTest::qWait(AppDelegate::trayGraceMs + 1000);
        if (tray) {
            QVERIFY(f.notices->shown.isEmpty());
            return;
        }
        QCOMPARE(f.notices->shown.size(), 1);
        QCOMPARE(f.notices->shown.first().title, AppDelegate::noTrayNoticeTitle);
        const QString body = f.notices->shown.first().body;
        QVERIFY2(body.contains(u" toggle\u201D") && body.contains(u" settings\u201D"), qPrintable(body));
        QCOMPARE(body.contains(QStringLiteral("Press Shift+Super+V")), !shortcutTaken);
    }

    // A missing history file beside a backup that holds clips is said once, with the backup's time and
    // clip count; only "Restore" brings the clips back, and "Start Empty" keeps the backup as it is.
    void missingStoreAsksBeforeRestoring_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("Restore") << 0;
        QTest::newRow("Start Empty") << 1;
    }
    void missingStoreAsksBeforeRestoring()
    {
        QFETCH(int, answer);
        {
            AppFixture f(true, answer);
            const QString support = f.folder.filePath(QStringLiteral("support"));
            const auto paths = StoreContainer::pathsFor(support);
            storeEarlierClip(support, QStringLiteral("kept"), QStringLiteral("kept in the backup"));
            {
                StoreContainer second(support);
                second.setup();
                second.refreshBackup().waitForFinished();
            }
            for (const char* suffix : {"", "-wal", "-shm"}) {
                QFile::remove(paths.store + QLatin1String(suffix));
            }
            f.delegate->applicationDidFinishLaunching();
            QCOMPARE(f.alerts->shown.size(), 1);
            QCOMPARE(f.alerts->shown.first().title, StoreKeeper::storeMissingAlertTitle);
            QVERIFY2(f.alerts->shown.first().informativeText.contains(u"holds 1 clip."),
                     qPrintable(f.alerts->shown.first().informativeText));
            QCOMPARE(f.alerts->shown.first().buttons, (QStringList{"Restore", "Start Empty"}));
            QTRY_COMPARE(f.delegate->deck().items().size(), answer == 0 ? 1 : 0);
            QCOMPARE(SqliteStore::census(paths.backup)->clips, 1);
            f.delegate->quit();
            f.delegate.reset();
            // Said once: the next start finds a history file (restored or new) and asks nothing.
            QVERIFY(!StoreContainer(support).missingStoreWithBackup());
            QCOMPARE(SqliteStore::census(paths.backup)->clips, 1);
        }
    }

    // A clip deleted right before a quit (the scrub is still waiting) leaves no trace in the backups.
    void deletionJustBeforeQuitIsScrubbed()
    {
        const QByteArray secret = "hunter2-right-before-quit";
        auto f = std::make_unique<AppFixture>();
        const QString folder = f->folder.filePath(QStringLiteral("support"));
        const auto paths = StoreContainer::pathsFor(folder);
        storeEarlierClip(folder, QStringLiteral("secret"), QString::fromUtf8(secret));
        f->delegate->applicationDidFinishLaunching(); // takes the backup, secret included
        QCOMPARE(f->delegate->deck().items().size(), 1);
        QTRY_VERIFY(SqliteStore::census(paths.backup).value_or(SqliteStore::Census{}).clips == 1);
        f->delegate->deck().deleteItem(f->delegate->deck().items().first());
        f->delegate->quit();
        f->delegate.reset();
        verifyNoFileHolds(paths.dataFolder, secret);
    }

    // Clips that retention prunes at launch leave no trace in the store, its log or either backup, whether
    // the history is read at once or its older part after the newest clips.
    void prunedAtLaunchLeaveNoTrace_data()
    {
        QTest::addColumn<int>("recentClips");
        QTest::newRow("short history") << 3;
        QTest::newRow("long history") << int(HistoryReader::firstPageSize) + 20;
    }
    void prunedAtLaunchLeaveNoTrace()
    {
        QFETCH(int, recentClips);
        const QByteArray secret = "hunter2-forty-days-old";
        auto f = std::make_unique<AppFixture>();
        const QString folder = f->folder.filePath(QStringLiteral("support"));
        const auto paths = StoreContainer::pathsFor(folder);
        {
            StoreContainer earlier(folder);
            earlier.setup();
            const QDateTime now = QDateTime::currentDateTimeUtc();
            earlier.store()->insert(
                std::make_shared<DeckItem>(DeckItem::Attributes{.id = QUuid::createUuid(),
                                                                .contentHash = QStringLiteral("old"),
                                                                .previewText = QString::fromUtf8(secret),
                                                                .rawText = QString::fromUtf8(secret),
                                                                .createdAt = now.addDays(-40)}));
            for (int i = 0; i < recentClips; ++i) {
                earlier.store()->insert(std::make_shared<DeckItem>(
                    DeckItem::Attributes{.id = QUuid::createUuid(),
                                         .contentHash = QStringLiteral("recent %1").arg(i),
                                         .previewText = QStringLiteral("recent %1").arg(i),
                                         .createdAt = now.addSecs(-i)}));
            }
            QVERIFY(earlier.store()->save());
        }
        // Two launches before: the backup and the previous one both hold the old clip.
        for (int i = 0; i < 2; ++i) {
            StoreContainer earlier(folder);
            earlier.setup();
            earlier.refreshBackup().waitForFinished();
        }
        QCOMPARE(SqliteStore::census(paths.previousBackup)->clips, recentClips + 1);

        f->delegate->applicationDidFinishLaunching();
        QTRY_COMPARE(f->delegate->deck().items().size(), recentClips);
        // The scrub runs a few seconds after the deletion, on its own.
        QTRY_COMPARE_WITH_TIMEOUT(
            SqliteStore::census(paths.previousBackup).value_or(SqliteStore::Census{}).clips, recentClips,
            15000);
        f->delegate->quit();
        f->delegate.reset();
        verifyNoFileHolds(paths.dataFolder, secret);
    }

    // An alert waits for its answer without blocking the application's other windows (the tray menu).
    void alertBlocksNoOtherWindow()
    {
        WidgetAlertPresenter presenter;
        Qt::WindowModality modality = Qt::ApplicationModal;
        QTimer::singleShot(0, this, [&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) {
                    modality = box->windowModality();
                    box->buttons().constFirst()->click();
                }
            }
        });
        QCOMPARE(presenter.runModal(Alert{QStringLiteral("Title"),
                                          QStringLiteral("Text"),
                                          {QStringLiteral("OK"), QStringLiteral("Later")}}),
                 0);
        QCOMPARE(modality, Qt::WindowModal);
    }

    // A start while the running instance quits (it gave up its name and socket, and still saves) waits for
    // it and runs in its place, also without a session bus.
    void startDuringQuitRunsAfterIt()
    {
        QTemporaryDir scratch;
        const QString folder = scratch.filePath(QStringLiteral("varnok"));
        std::atomic<bool> quitting = false;
        std::atomic<bool> claimed = false;
        QThread* old = QThread::create([&] {
            InstanceGuard running(folder);
            claimed = running.claim();
            running.release();
            quitting = true;
            QThread::msleep(600); // saving
        });
        old->start();
        QTRY_VERIFY(quitting);
        QVERIFY(claimed);
        InstanceGuard next(folder);
        QVERIFY2(next.claim(), qPrintable(next.error()));
        QVERIFY(next.isPrimary());
        old->wait();
        delete old;
    }

    // One instance per user; a folder for the lock that is not the user's own is refused, not trusted.
    void instanceGuardTrustsOnlyItsOwnFolder()
    {
        QTemporaryDir scratch;
        const QString own = scratch.filePath(QStringLiteral("varnok"));
        InstanceGuard first(own);
        QVERIFY(first.claim());
        QVERIFY(first.error().isEmpty());
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(own).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 0777), 0700);

        const QString link = scratch.filePath(QStringLiteral("link"));
        QVERIFY(QFile::link(own, link));
        InstanceGuard throughLink(link);
        QVERIFY(!throughLink.claim());
        QVERIFY(throughLink.error().contains(link));

        if (::getuid() != 0) {
            QSKIP("giving a folder to another user needs root");
        }
        const QString foreign = scratch.filePath(QStringLiteral("foreign"));
        QVERIFY(QDir().mkpath(foreign));
        QCOMPARE(::chown(QFile::encodeName(foreign).constData(), 65534, 65534), 0);
        QCOMPARE(::chmod(QFile::encodeName(foreign).constData(), 0777), 0);
        InstanceGuard guard(foreign);
        QVERIFY(!guard.claim());
        QVERIFY(guard.error().contains(foreign));
        QVERIFY(!guard.isPrimary());
    }

    void statusMenu()
    {
        AppFixture f;
        f.delegate->applicationDidFinishLaunching();
        QMenu* menu = f.delegate->statusMenu()->menu();
        const QStringList trusted{"(varnok — Active)",    "-", "Toggle Deck (Shift+Super+V)",
                                  "Settings... [Ctrl+,]", "-", "About varnok",
                                  "Quit varnok [Ctrl+Q]"};
        QCOMPARE(lines(menu->actions()), trusted);

        // The warning appears when the check fails at the moment the menu is about to show.
        f.trust->trusted = false;
        Q_EMIT menu->aboutToShow();
        QCOMPARE(lines(menu->actions()),
                 (QStringList{"⚠️ Auto-Paste Unavailable — Privacy Settings...", "-"} + trusted));
        menu->actions().first()->trigger();
        QCOMPARE(f.trust->settingsPageOpened, 1);
        QCOMPARE(f.trust->requests, 1);

        f.trust->trusted = true;
        Q_EMIT menu->aboutToShow();
        QCOMPARE(lines(menu->actions()), trusted);

        // The toggle names the shortcut that is recorded now.
        f.delegate->settings().setDrawerShortcutModifiers(0x100000 | 0x80000); // Command and Option
        f.delegate->settings().setDrawerShortcutKeyCode(0x28);                 // K
        Q_EMIT menu->aboutToShow();
        QCOMPARE(lines(menu->actions()).at(2), QStringLiteral("Toggle Deck (Ctrl+Alt+K)"));

        // "Settings..." opens the window.
        menu->actions().at(3)->trigger();
        QVERIFY(f.delegate->settingsWindow());

        // The tray menu is the application's menu where there is no global menu bar: it has the About panel.
        menu->actions().at(5)->trigger();
        QWidget* about = nullptr;
        QTRY_VERIFY((about = findTopLevel("aboutPanel")) && about->isVisible());
        about->close();

        // Where the system has no page for the permission (any Linux desktop), the warning opens varnok's own
        // Privacy tab, which says what is missing.
        f.delegate->closeSettings();
        f.trust->hasSettingsPage = false;
        f.trust->trusted = false;
        Q_EMIT menu->aboutToShow();
        menu->actions().first()->trigger();
        QVERIFY(f.delegate->settingsWindow());
        QCOMPARE(f.delegate->settingsWindow()->findChild<SettingsWindowViewModel*>()->activeTab(),
                 QStringLiteral("Privacy"));
    }

    void launchAlert_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("settingsPagesOpened");
        QTest::addColumn<bool>("systemPage"); // the system has a page for the permission
        QTest::newRow("Open Privacy Settings") << 0 << 1 << true;
        QTest::newRow("Open Privacy Settings, varnok's own") << 0 << 1 << false;
        QTest::newRow("Later") << 1 << 0 << false;
    }

    void launchAlert()
    {
        QFETCH(int, answer);
        QFETCH(int, settingsPagesOpened);
        QFETCH(bool, systemPage);
        AppFixture f(false, answer);
        f.trust->hasSettingsPage = systemPage;
        bool trayWhileShown = false;
        f.alerts->onShow = [&](const Alert&) {
            trayWhileShown = f.delegate->statusMenu() != nullptr;
            return answer;
        };
        f.delegate->applicationDidFinishLaunching();
        QCOMPARE(f.alerts->shown.size(), 1);
        const Alert& alert = f.alerts->shown.first();
        QCOMPARE(alert.title, QStringLiteral("Auto-Paste Unavailable on This Desktop"));
        QCOMPARE(
            alert.informativeText,
            f.trust->missingText() +
                "\n\nYou can still use varnok: a clip you choose is put on your clipboard, and you paste "
                "it with Ctrl+V. Privacy Settings shows what this desktop offers.");
        QCOMPARE(alert.buttons, (QStringList{"Open Privacy Settings", "Later"}));
        QVERIFY(!alert.icon.isNull());
        QCOMPARE(f.alerts->policyWhileShown, QList<int>{int(AppDelegate::ActivationPolicy::regular)});
        // Where the system has no such page (Linux), the button opens varnok's own Privacy tab.
        const bool ownTab = answer == 0 && !systemPage;
        QCOMPARE(f.delegate->activationPolicy(),
                 ownTab ? AppDelegate::ActivationPolicy::regular : AppDelegate::ActivationPolicy::accessory);
        QCOMPARE(f.trust->settingsPageOpened, settingsPagesOpened);
        // The system was asked to list varnok before the alert, and again when its page was opened.
        QCOMPARE(f.trust->requests, 1 + settingsPagesOpened);
        // The tray icon was there while the alert waited; the start-up ended with the answer.
        QVERIFY(trayWhileShown);
        QCOMPARE(f.delegate->startupSteps().last(), QStringLiteral("permissionCheck"));
        QCOMPARE(f.delegate->settingsWindow() != nullptr, ownTab);
        if (ownTab) {
            QCOMPARE(f.delegate->settingsWindow()->findChild<SettingsWindowViewModel*>()->activeTab(),
                     QStringLiteral("Privacy"));
        }
    }

    void blockedPasteNotice()
    {
        AppFixture f(true, 1);
        f.delegate->applicationDidFinishLaunching();
        f.delegate->showAccessibilityBlockedNotice();
        QCOMPARE(f.alerts->shown.size(), 1);
        const Alert& alert = f.alerts->shown.first();
        QCOMPARE(alert.title, QStringLiteral("Auto-Paste Could Not Complete"));
        QCOMPARE(
            alert.informativeText,
            "The selected item was copied to your clipboard, but could not be pasted automatically.\n\n" +
                f.trust->missingText() + "\n\nPress Ctrl+V to paste it now.");
        QCOMPARE(alert.buttons, (QStringList{"Open Privacy Settings", "Got It"}));
        QCOMPARE(f.alerts->policyWhileShown, QList<int>{int(AppDelegate::ActivationPolicy::regular)});
        QCOMPARE(f.delegate->activationPolicy(), AppDelegate::ActivationPolicy::accessory);
        QCOMPARE(f.trust->settingsPageOpened, 0);
    }

    // Where varnok may not type, a paste from the drawer and one from the command line (the bus's
    // Paste) both leave the clip on the clipboard and tell the user so, typing nothing.
    void pasteWithoutTypingTellsTheUser_data()
    {
        QTest::addColumn<bool>("fromCommandLine");
        QTest::newRow("drawer") << false;
        QTest::newRow("command line") << true;
    }
    void pasteWithoutTypingTellsTheUser()
    {
        QFETCH(bool, fromCommandLine);
        AppFixture f(false, 1);
        f.delegate->applicationDidFinishLaunching(); // the launch's own permission alert
        f.alerts->shown.clear();
        f.delegate->deck().upsertItem(
            std::make_shared<DeckItem>(DeckItem::Attributes{.id = QUuid::createUuid(),
                                                            .contentHash = QStringLiteral("clip"),
                                                            .previewText = QStringLiteral("the clip's text"),
                                                            .rawText = QStringLiteral("the clip's text"),
                                                            .createdAt = QDateTime::currentDateTimeUtc()}));
        if (fromCommandLine) {
            f.delegate->clipService()->Paste(QStringLiteral("1"));
        } else {
            f.delegate->showDrawer();
            f.delegate->drawerViewModel()->pasteAt(0, false);
        }
        QCOMPARE(f.delegate->pasteboard().string(PasteboardType::string), QStringLiteral("the clip's text"));
        QTRY_COMPARE(f.alerts->shown.size(), 1);
        QCOMPARE(f.alerts->shown.first().title, AppDelegate::blockedNoticeTitle);
        QVERIFY(f.keys->posted.isEmpty());
    }

    void settingsWindow()
    {
        using Policy = AppDelegate::ActivationPolicy;
        AppFixture f;
        f.delegate->applicationDidFinishLaunching();
        AppDelegate& app = *f.delegate;

        app.openSettings();
        QPointer<SettingsWindow> window = app.settingsWindow();
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(app.activationPolicy(), Policy::regular);
        QCOMPARE(window->size(), QSize(730, 535));
        QCOMPARE(window->minimumSize(), QSize(680, 480));

        // Minimised by Ctrl+M, brought back instead of duplicated.
        window->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), window.data());
        actionNamed(app.applicationMenus(), "Minimize")->trigger();
        QTRY_VERIFY(window->isMinimized());
        app.openSettings();
        QCOMPARE(app.settingsWindow(), window.data());
        QTRY_VERIFY(!window->isMinimized());

        // Each way of closing ends in the same state.
        const QList<std::function<void(AppDelegate&, SettingsWindow*)>> closers{
            [](AppDelegate&, SettingsWindow* w) { QTest::keyClick(w, Qt::Key_Escape); },
            [](AppDelegate& a, SettingsWindow* w) {
                w->activateWindow();
                QTRY_COMPARE(QApplication::activeWindow(), w);
                actionNamed(a.applicationMenus(), "Close Window")->trigger();
            },
            [](AppDelegate&, SettingsWindow* w) { w->close(); }, // the close button
            [](AppDelegate& a, SettingsWindow*) { a.closeSettings(); },
        };
        for (qsizetype i = 0; i < closers.size(); ++i) {
            app.openSettings();
            QPointer<SettingsWindow> open = app.settingsWindow();
            QVERIFY(open);
            QVERIFY(QTest::qWaitForWindowExposed(open));
            QCOMPARE(app.activationPolicy(), Policy::regular);
            closers[i](app, open);
            QVERIFY2(!app.settingsWindow(), qPrintable(QString::number(i)));
            QCOMPARE(app.activationPolicy(), Policy::accessory);
            QTRY_VERIFY(!open); // deleted once closed
        }

        // Closing with no window still returns to the accessory policy; a second launch opens the window.
        app.closeSettings();
        QCOMPARE(app.activationPolicy(), Policy::accessory);
        QVERIFY(app.applicationShouldHandleReopen());
        QVERIFY(app.settingsWindow());
        QCOMPARE(app.activationPolicy(), Policy::regular);
        app.windowWillClose(nullptr); // someone else's window
        QVERIFY(app.settingsWindow());
    }

    void applicationMenu()
    {
        AppFixture f;
        f.delegate->applicationDidFinishLaunching();
        const QList<QMenu*>& menus = f.delegate->applicationMenus();
        QCOMPARE(menus.size(), 3);
        QCOMPARE(menus[0]->title(), "varnok");
        QCOMPARE(lines(menus[0]->actions()),
                 (QStringList{"About varnok", "-", "Settings... [Ctrl+,]", "-", "(Services)", "-",
                              "Hide varnok [Ctrl+H]", "Hide Others [Ctrl+Alt+H]", "Show All", "-",
                              "Quit varnok [Ctrl+Q]"}));
        QCOMPARE(menus[1]->title(), "Edit");
        QCOMPARE(lines(menus[1]->actions()),
                 (QStringList{"Undo [Ctrl+Z]", "Redo [Ctrl+Shift+Z]", "-", "Cut [Ctrl+X]", "Copy [Ctrl+C]",
                              "Paste [Ctrl+V]", "Select All [Ctrl+A]"}));
        QCOMPARE(menus[2]->title(), "Window");
        QCOMPARE(lines(menus[2]->actions()),
                 (QStringList{"Close Window [Ctrl+W]", "Minimize [Ctrl+M]", "Zoom"}));
        actionNamed(menus, "Settings...")->trigger();
        QVERIFY(f.delegate->settingsWindow());
    }

    void settingsViewLoads()
    {
        TestEnvironment env;
        env.settings().setThemeMode(AppThemeMode::light);
        SettingsWindow window({}, QUrl(QStringLiteral("qrc:/qt/qml/Varnok/Settings/SettingsWindowView.qml")),
                              &env.settings());
        auto* view = qobject_cast<QQuickWidget*>(window.centralWidget());
        QVERIFY(view);
        QCOMPARE(view->status(), QQuickWidget::Ready);
        // The window's views follow the settings' theme, and its changes.
        DeckTheme* theme = DeckTheme::of(*view->engine());
        QVERIFY(theme && theme->isLight());
        env.settings().setThemeMode(AppThemeMode::dark);
        QVERIFY(!theme->isLight());
        QVERIFY(view->rootObject()->findChild<QObject*>("settingsSidebar"));
    }

    void aboutAndLogo()
    {
        const AppDelegate::AboutOptions options = AppDelegate::aboutPanelOptions("1.2.0", "7");
        QCOMPARE(options.applicationName, "varnok");
        QCOMPARE(options.applicationVersion, "1.2.0");
        QCOMPARE(options.version, "7");
        QVERIFY(!options.applicationIcon.isNull());
        QCOMPARE(AppLogo::appLogo().size(), QSize(512, 512));
        QCOMPARE(AppLogo::menuBarLogo().size(), QSize(18, 18));
        QVERIFY(!AppLogo::statusIcon().isNull());
    }
};

QTEST_MAIN(tst_AppDelegate)
#include "tst_AppDelegate.moc"
