/*
 * Tests the settings window from several sides: its view model, the shortcut recorder, the update
 * status lines, the ignore-list and statistics models, and the QML view loaded offscreen from
 * resources. SettingsFixture builds a TestEnvironment, a ShortcutRecorder over its settings, and a
 * SettingsWindowViewModel that holds the recorder; counters stand in for the sound, window-move
 * and zoom hooks. View tests wrap a model in ViewUnderTest, wait for the window to be exposed,
 * find items by objectName and drive them with synthetic clicks and key events. Anything that
 * settles later, such as permission polling, background scans or queued theme changes, is awaited
 * with QTRY macros.
 */
#include "LocalHttpServer.h"
#include "QuickSupport.h"
#include "TestSupport.h"
#include "core/Notifications.h"
#include "keys/KeyCodes.h"
#include "settingsui/IgnoreAppsViewModel.h"
#include "settingsui/SettingsWindowViewModel.h"
#include "settingsui/ShortcutRecorder.h"
#include "settingsui/StatisticsViewModel.h"
#include "settingsui/UpdateStatusViewModel.h"
#include "theme/DeckTheme.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QtTest>

#include <cmath>

namespace {
// Short names for the stored modifier masks used by the recorder tests; k is key code 40, which
// the key caps show as K.
constexpr quint32 control = KeyCodes::controlMask;
constexpr quint32 option = KeyCodes::optionMask;
constexpr quint32 command = KeyCodes::commandMask;
constexpr quint16 k = 40;

// Takes the name field of each key-cap map, keeping order, so a cap list compares as a plain
// string list; a cap without a name gives an empty string.
QStringList names(const QVariantList& caps)
{
    QStringList list;
    for (const QVariant& cap : caps) {
        list << cap.toMap().value(QStringLiteral("name")).toString();
    }
    return list;
}
} // namespace

// A settings view in an offscreen window, over a fixture's model.
struct ViewUnderTest {
    // Loads the settings view from the resources, with that resource folder as the QML import
    // path. The viewModel property is only set if the root object was created, so a QML load error
    // shows up as missing items; the view test reports such errors from errors().
    explicit ViewUnderTest(SettingsWindowViewModel& model)
    {
        view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The root item follows the window size, so the fixed resize below decides the layout
        // being tested.
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Varnok/Settings/SettingsWindowView.qml")));
        if (view.rootObject()) {
            view.rootObject()->setProperty("viewModel", QVariant::fromValue(static_cast<QObject*>(&model)));
        }
        view.resize(730, 535);
        view.show();
    }
    // Returns the first item with that objectName under the root, or null when there is none,
    // since value(0) on an empty list gives a default pointer.
    QQuickItem* find(const QString& name) { return itemsNamed(view.rootObject(), name).value(0); }
    QQuickView view;
};

// Member order matters: env is declared first so it exists before the recorder and model, which
// both take env.settings() in their initializers, and the recorder is built before the model that
// points to it.
struct SettingsFixture {
    // The recorder's callback counts sounds and the model's hooks count window moves and zoom
    // toggles. Null is passed where the later update tests pass an UpdateStatusViewModel.
    SettingsFixture()
        : recorder(env.settings(), [this] { ++sounds; })
        , model(env.settings(), env.notifications, QStringLiteral("1.4.0"), &recorder, nullptr,
                {.startWindowMove = [this] { ++moves; }, .toggleZoom = [this] { ++zooms; }})
    {
    }
    TestEnvironment env;
    int sounds = 0;
    int moves = 0;
    int zooms = 0;
    ShortcutRecorder recorder;
    SettingsWindowViewModel model;
};

class tst_SettingsWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Rows post a notification object and name the tab that must become active. Matching ignores
    // case but needs a whole tab title; any object that is not a string leaves General.
    void switchTabByNotification_data()
    {
        QTest::addColumn<QVariant>("object");
        QTest::addColumn<QString>("tab");
        QTest::newRow("mixed case") << QVariant(QStringLiteral("uPdAtEs")) << "Updates";
        QTest::newRow("lower case, two words")
            << QVariant(QStringLiteral("ignore applications")) << "Ignore Applications";
        QTest::newRow("shortcuts") << QVariant(QStringLiteral("shortcuts")) << "Shortcuts";
        QTest::newRow("names no tab") << QVariant(QStringLiteral("Keys")) << "General";
        QTest::newRow("a number") << QVariant(4) << "General";
        QTest::newRow("a list") << QVariant(QStringList{QStringLiteral("Updates")}) << "General";
        QTest::newRow("nothing") << QVariant() << "General";
    }

    void switchTabByNotification()
    {
        QFETCH(QVariant, object);
        QFETCH(QString, tab);
        SettingsFixture f;
        QCOMPARE(f.model.activeTab(), QStringLiteral("General"));
        // The post reaches the model before it returns, so the tab can be checked right
        // afterwards.
        f.env.notifications.post(Notifications::varnokSwitchSettingsTab, object);
        QCOMPARE(f.model.activeTab(), tab);
    }

    void updateStatusLines_data()
    {
        // Each row picks one status from the array in the test below by index, so row numbers and
        // array order must stay in step.
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("weight");
        QTest::addColumn<QString>("color");
        // Idle shows nothing: empty text, weight and color.
        QTest::newRow("idle") << 0 << ""
                              << ""
                              << "";
        QTest::newRow("checking") << 1 << "Checking for updates..."
                                  << "regular"
                                  << "blue";
        QTest::newRow("up to date") << 2 << "varnok is up to date"
                                    << "medium"
                                    << "green";
        QTest::newRow("available") << 3 << "New version 1.5.0 is available!"
                                   << "semibold"
                                   << "blue";
        // Progress is a fraction: 0.7 shows as 70% and 0.1 as 10%.
        QTest::newRow("downloading 0.7") << 4 << "Downloading update (70%)..."
                                         << "regular"
                                         << "blue";
        QTest::newRow("downloading 0.1") << 5 << "Downloading update (10%)..."
                                         << "regular"
                                         << "blue";
        QTest::newRow("installing") << 6 << "Installing update..."
                                    << "regular"
                                    << "blue";
        QTest::newRow("restarting") << 7 << "Restarting varnok..."
                                    << "semibold"
                                    << "green";
        // An error shows its message as given, in red.
        QTest::newRow("error") << 8 << "Security checksum mismatch."
                               << "regular"
                               << "red";
    }

    void updateStatusLines()
    {
        QFETCH(int, row);
        QFETCH(QString, text);
        QFETCH(QString, weight);
        QFETCH(QString, color);
        AppUpdateInfo release;
        release.version = QStringLiteral("1.5.0");
        const UpdateCheckStatus statuses[] = {
            UpdateCheckStatus::idle(),
            UpdateCheckStatus::checking(),
            UpdateCheckStatus::upToDate(QDateTime::currentDateTimeUtc()),
            UpdateCheckStatus::updateAvailable(release),
            UpdateCheckStatus::downloading(0.7),
            UpdateCheckStatus::downloading(0.1),
            UpdateCheckStatus::installing(),
            UpdateCheckStatus::readyToRestart(),
            UpdateCheckStatus::error(QStringLiteral("Security checksum mismatch.")),
        };
        // statusLine is static, so the wording can be checked without an UpdateManager.
        const UpdateStatusViewModel::StatusLine line = UpdateStatusViewModel::statusLine(statuses[row]);
        QCOMPARE(line.text, text);
        QCOMPARE(line.weight, weight);
        QCOMPARE(line.color, color);
    }

    void tabsAndUpdateDot()
    {
        SettingsFixture f;
        QStringList titles;
        for (const QVariant& tab : f.model.tabs()) {
            titles << tab.toMap().value(QStringLiteral("title")).toString();
        }
        QCOMPARE(titles, (QStringList{"General", "Updates", "Privacy", "Ignore Applications", "Shortcuts",
                                      "Statistics"}));
        // setUpdateAvailable emits only on a real change: true, true again, then false gives 2
        // signals, not 3.
        QSignalSpy dot(&f.model, &SettingsWindowViewModel::updateAvailableChanged);
        f.model.setUpdateAvailable(true);
        f.model.setUpdateAvailable(true);
        f.model.setUpdateAvailable(false);
        QCOMPARE(dot.count(), 2);
    }

    // The recorder's state machine on stored key codes and modifier bits.
    void recorder()
    {
        SettingsFixture f;
        AppSettings& settings = f.env.settings();
        // Outside recording, handleKeyPress returns false so the key goes on to its normal
        // receiver.
        QVERIFY(!f.recorder.handleKeyPress(k, control)); // not recording: passed on
        f.recorder.startRecording();
        QVERIFY(f.recorder.isMonitoring());
        // A key without modifiers cannot be a shortcut: it is swallowed and recording continues.
        // Caps Lock alone counts as no modifier either.
        QVERIFY(f.recorder.handleKeyPress(k, 0)); // a bare key: swallowed, still recording
        QVERIFY(f.recorder.handleKeyPress(k, KeyCodes::capsLockMask));
        QVERIFY(f.recorder.isRecording());
        // Nothing has been stored yet; the key code is still the default 9.
        QCOMPARE(settings.drawerShortcutKeyCode(), quint16(9));
        // Caps Lock is not kept: the stored modifiers are 0xC0000 and the caps list only Alt,
        // Super and K, so controlMask shows as Super and optionMask as Alt.
        QVERIFY(f.recorder.handleKeyPress(k, control | option | KeyCodes::capsLockMask));
        QCOMPARE(settings.drawerShortcutKeyCode(), k);
        QCOMPARE(settings.drawerShortcutModifiers(), quint64(0xC0000));
        // A completed recording stops both recording and key monitoring, and plays exactly one
        // sound.
        QVERIFY(!f.recorder.isRecording());
        QVERIFY(!f.recorder.isMonitoring());
        QCOMPARE(f.sounds, 1);
        QCOMPARE(names(f.recorder.keycaps()), (QStringList{"Alt", "Super", "K"}));

        // Escape, also with Command, cancels without a change.
        for (const quint32 modifiers : {0u, command}) {
            f.recorder.startRecording();
            // Escape is swallowed and ends the recording; the shortcut stays k and no sound plays,
            // with or without Command held.
            QVERIFY(f.recorder.handleKeyPress(KeyCodes::escape, modifiers));
            QVERIFY(!f.recorder.isRecording());
            QCOMPARE(settings.drawerShortcutKeyCode(), k);
        }
        QCOMPARE(f.sounds, 1);

        // A key without a name on the key caps.
        settings.setDrawerShortcutKeyCode(27);
        // A key code that has no name in the key table shows as "-" in the last cap.
        QCOMPARE(names(f.recorder.keycaps()).last(), QStringLiteral("-"));
    }

    // While recording, the application's key presses go to the recorder first (shortcuts included);
    // afterwards, and once the recorder is gone (the tab left), they are not captured.
    void recorderMonitorsTheApplicationsKeys()
    {
        SettingsFixture f;
        QObject target;
        // Sends a real key press through the application. The bare target only gives the event a
        // receiver, so acceptance can only come from the recorder, which sees the application's
        // events while recording.
        const auto press = [&](int key, Qt::KeyboardModifiers modifiers) {
            QKeyEvent event(QEvent::KeyPress, key, modifiers);
            QCoreApplication::sendEvent(&target, &event);
            return event.isAccepted();
        };
        // The event starts out ignored and comes back accepted only if something claims the key,
        // which is what keeps a window shortcut such as Escape from firing.
        auto shortcutOverride = [&](int key) {
            QKeyEvent event(QEvent::ShortcutOverride, key, Qt::NoModifier);
            event.ignore();
            QCoreApplication::sendEvent(&target, &event);
            return event.isAccepted();
        };
        f.recorder.startRecording();
        QVERIFY(shortcutOverride(Qt::Key_Escape));   // the window's Escape shortcut does not fire
        press(Qt::Key_Control, Qt::ControlModifier); // the modifier alone is no shortcut
        // Pressing a modifier key alone, even with another modifier held, is not a shortcut, so
        // recording continues.
        press(Qt::Key_Alt, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(f.recorder.isRecording());
        press(Qt::Key_K, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(!f.recorder.isRecording());
        // Qt's Control and Alt are stored as command | option, and the caps name them Ctrl and
        // Alt, unlike the control | option bits earlier, which show as Super and Alt.
        QCOMPARE(f.env.settings().drawerShortcutModifiers(), quint64(command | option));
        QCOMPARE(names(f.recorder.keycaps()), (QStringList{"Ctrl", "Alt", "K"}));

        // A second recorder with an empty sound callback is destroyed while still recording; its
        // destruction has to stop the monitoring too.
        auto gone = std::make_unique<ShortcutRecorder>(f.env.settings(), std::function<void()>{});
        gone->startRecording();
        gone.reset();
        // Once that recorder is gone, nothing captures keys: Control+J changes nothing and Escape
        // is not claimed.
        press(Qt::Key_J, Qt::ControlModifier);
        QVERIFY(!shortcutOverride(Qt::Key_Escape));
        // The shortcut is still the one recorded earlier in this test.
        QCOMPARE(f.env.settings().drawerShortcutKeyCode(), k);
    }

    // With Shift held a key event names the shifted symbol; the recorder keeps the physical key (scan codes
    // of a Linux keyboard, as X11 and Wayland report them).
    void recorderKeepsThePhysicalKey_data()
    {
        // Rows give the symbol Qt reports, the native scan code, the modifiers and the expected
        // caps. Digits and symbols follow the physical key, while letters follow the reported key.
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<quint32>("scanCode");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QStringList>("caps");
        const int controlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        QTest::newRow("Control+Shift+1")
            << int(Qt::Key_Exclam) << 10u << controlShift << QStringList{"Shift", "Ctrl", "1"};
        // Shift+Tab arrives as Backtab but is kept as Tab.
        QTest::newRow("Control+Shift+Tab")
            << int(Qt::Key_Backtab) << 23u << controlShift << QStringList{"Shift", "Ctrl", "Tab"};
        QTest::newRow("Control+Shift+= is not the keypad's +")
            << int(Qt::Key_Plus) << 21u << controlShift << QStringList{"Shift", "Ctrl", "="};
        QTest::newRow("Control+Shift+/")
            << int(Qt::Key_Question) << 61u << controlShift << QStringList{"Shift", "Ctrl", "/"};
        // A letter keeps the layout's meaning: on AZERTY the key labelled A sits where US keyboards have Q.
        QTest::newRow("Control+Shift+A on AZERTY")
            << int(Qt::Key_A) << 24u << controlShift << QStringList{"Shift", "Ctrl", "A"};
        QTest::newRow("Control+2 without Shift")
            << int(Qt::Key_2) << 11u << int(Qt::ControlModifier) << QStringList{"Ctrl", "2"};
    }
    void recorderKeepsThePhysicalKey()
    {
        QFETCH(int, qtKey);
        QFETCH(quint32, scanCode);
        QFETCH(int, modifiers);
        QFETCH(QStringList, caps);
        SettingsFixture f;
        QObject target;
        f.recorder.startRecording();
        // The scan code goes in as the native scan code, with the native virtual key and native
        // modifiers left at 0, so only the scan code and the Qt key can decide the result.
        QKeyEvent event(QEvent::KeyPress, qtKey, Qt::KeyboardModifiers(modifiers), scanCode, 0, 0);
        QCoreApplication::sendEvent(&target, &event);
        // One key press with Control is enough to finish the recording.
        QVERIFY(!f.recorder.isRecording());
        QCOMPARE(names(f.recorder.keycaps()), caps);
    }

    // Auto-paste as the Privacy tab shows it, asked again every second while shown: where varnok cannot
    // type, what the desktop lacks and what varnok does instead, and no button (nothing to grant on Linux).
    void privacyBadgeFollowsThePermission()
    {
        SettingsFixture f;
        // Setting the fake to untrusted and refreshing puts the settings into the unavailable
        // state before the view is built.
        f.env.trust.trusted = false;
        f.env.settings().refreshAccessibilityStatus();
        // The missing-feature text comes first in the row subtitle, followed by the fallback
        // advice, as the exact string checked below shows.
        f.model.setAutoPasteMissing(QStringLiteral("This X server has no XTest extension."));
        f.model.setActiveTab(QStringLiteral("Privacy"));
        ViewUnderTest v(f.model);
        QVERIFY(QTest::qWaitForWindowExposed(&v.view));
        // The page may be built after the window is exposed, so the badge is waited for before it
        // is read.
        QTRY_VERIFY(v.find("permissionBadgeText"));
        QCOMPARE(v.find("permissionBadgeText")->property("text").toString(), QStringLiteral("Unavailable"));
        const auto subtitles = [&] {
            QStringList texts;
            for (QQuickItem* item : itemsNamed(v.view.rootObject(), QStringLiteral("rowSubtitle"))) {
                texts << item->property("text").toString();
            }
            return texts;
        };
        QVERIFY(subtitles().contains(QStringLiteral("This X server has no XTest extension. A chosen clip "
                                                    "goes to the clipboard; paste it with Ctrl+V.")));
        // The active marker only shows while auto-paste is available.
        QVERIFY(!v.find("permissionActive")->isVisible());
        // The fake changes without any refresh call, so the view has to notice through its own
        // polling; the 2.5 s timeout leaves room for a one-second poll.
        f.env.trust.trusted = true;
        QTRY_COMPARE_WITH_TIMEOUT(v.find("permissionBadgeText")->property("text").toString(),
                                  QStringLiteral("Available"), 2500);
        QVERIFY(v.find("permissionActive")->isVisible());
        f.env.trust.trusted = false;
        // Polling also catches the change back, returning the badge to Unavailable.
        QTRY_COMPARE_WITH_TIMEOUT(v.find("permissionBadgeText")->property("text").toString(),
                                  QStringLiteral("Unavailable"), 2500);
    }

    // The Privacy tab says what the desktop lets varnok do, and what varnok does instead where it lacks
    // something.
    void privacyTellsWhatTheDesktopLacks()
    {
        SettingsFixture f;
        // Takes the desktop name and one map per feature; complete picks the symbol, a checkmark
        // when true and a warning triangle when false.
        f.model.setDesktopSupport(
            QStringLiteral("Wayland (GNOME)"),
            {QVariantMap{{"title", "Clipboard history"}, {"detail", "Every copy."}, {"complete", true}},
             QVariantMap{{"title", "Paste into the application"},
                         {"detail", "No virtual keyboard: paste it with Ctrl+V."},
                         {"complete", false}}});
        f.model.setActiveTab(QStringLiteral("Privacy"));
        ViewUnderTest v(f.model);
        QVERIFY(QTest::qWaitForWindowExposed(&v.view));
        QList<QQuickItem*> rows;
        // The assignment inside QTRY_COMPARE refreshes rows on every retry, so the list used below
        // is the one that reached two rows.
        QTRY_COMPARE((rows = itemsNamed(v.view.rootObject(), QStringLiteral("desktopFeature"))).size(), 2);
        QCOMPARE(rows[1]->property("title").toString(), QStringLiteral("Paste into the application"));
        QCOMPARE(rows[1]->property("subtitle").toString(),
                 QStringLiteral("No virtual keyboard: paste it with Ctrl+V."));
        QCOMPARE(rows[0]->property("symbol").toString(), QStringLiteral("checkmark.circle.fill"));
        QCOMPARE(rows[1]->property("symbol").toString(), QStringLiteral("exclamationmark.triangle.fill"));
        // A row for a missing feature must take up space, not just exist.
        QVERIFY(rows[1]->isVisible() && rows[1]->height() > 0);
        // When VARNOK_LOOK_AT is set, a picture of the window is saved to that path for inspection
        // by eye; nothing in the test depends on it.
        if (const QByteArray look = qgetenv("VARNOK_LOOK_AT"); !look.isEmpty()) {
            v.view.grabWindow().save(QString::fromLocal8Bit(look));
        }
    }

    // The ignore list from the tab: switches, an added application listed once and last, a cancelled
    // choice changing nothing.
    void ignoreApplications()
    {
        SettingsFixture f;
        // Desktop entries are written into a folder of the test environment, and the scanner is
        // given only that folder, so these three files are the whole installed set.
        const QString apps = f.env.folder.filePath(QStringLiteral("applications"));
        QDir().mkpath(apps);
        const auto write = [&](const QString& id, const QString& name) {
            QFile file(QDir(apps).filePath(id + QStringLiteral(".desktop")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // A minimal entry: type, command and name are all the file holds.
            file.write(
                QStringLiteral("[Desktop Entry]\nType=Application\nExec=true\nName=%1\n").arg(name).toUtf8());
        };
        write(QStringLiteral("org.keepassxc.KeePassXC"), QStringLiteral("KeePassXC"));
        write(QStringLiteral("org.gnome.Terminal"), QStringLiteral("Terminal"));
        write(QStringLiteral("org.gnome.gedit"), QStringLiteral("Text Editor"));
        AppSettings& settings = f.env.settings();
        // The scanner gets the sensitive id list and a getter/setter pair bound to the settings'
        // ignore list, so its changes land directly in the stored settings.
        InstalledAppScanner scanner(
            AppSettings::sensitiveAppBundleIDs,
            {[&settings] { return settings.ignoredAppBundleIDs(); },
             [&settings](const QSet<QString>& ids) { settings.setIgnoredAppBundleIDs(ids); }},
            {apps});
        std::optional<QString> chosen;
        // The chooser returns chosen, which starts empty and so acts as a cancelled file dialog
        // until a path is assigned.
        IgnoreAppsViewModel model(f.env.settings(), scanner, [&] { return chosen; });
        // Nothing has been scanned before the view model asks.
        QVERIFY(!model.scanned());
        // While the scan runs (on another thread), the tab says so, with room for the line.
        f.model.setIgnoreApps(&model);
        f.model.setActiveTab(QStringLiteral("Ignore Applications"));
        {
            ViewUnderTest v(f.model);
            QQuickItem* spinner = v.find(QStringLiteral("scanSpinner"));
            QVERIFY(spinner && spinner->isVisible());
            // The card sits two parents above the spinner and must be at least 8 px taller than
            // it, so the line fits.
            QQuickItem* card = spinner->parentItem()->parentItem();
            QVERIFY2(card->height() >= spinner->height() + 8, qPrintable(QString::number(card->height())));
            // The scan finishes off the main thread; once it has, the spinner hides.
            QTRY_VERIFY(model.scanned());
            QTRY_VERIFY(!spinner->isVisible());
        }
        // The view is gone at the end of the block; scanning again directly shows the model works
        // without it.
        model.scan();
        QTRY_VERIFY(model.scanned());
        const auto rows = [&] {
            QStringList list;
            for (const QVariant& app : model.apps()) {
                const QVariantMap map = app.toMap();
                list << map["bundleID"].toString() + (map["ignored"].toBool() ? "*" : "");
            }
            return list;
        };
        // After a scan, KeePassXC is listed as ignored (marked *), Terminal is listed but not
        // ignored, and gedit does not appear.
        QCOMPARE(rows(), (QStringList{"org.keepassxc.KeePassXC*", "org.gnome.Terminal"}));

        const QSet<QString> before = f.env.settings().ignoredAppBundleIDs();
        // Switching an entry off and on again restores exactly the earlier set.
        model.setIgnored(QStringLiteral("org.keepassxc.KeePassXC"), false);
        QCOMPARE(rows().first(), QStringLiteral("org.keepassxc.KeePassXC"));
        model.setIgnored(QStringLiteral("org.keepassxc.KeePassXC"), true);
        QCOMPARE(f.env.settings().ignoredAppBundleIDs(), before);

        model.addApp(); // cancelled
        QCOMPARE(f.env.settings().ignoredAppBundleIDs(), before);
        chosen = QDir(apps).filePath(QStringLiteral("org.gnome.Terminal.desktop"));
        model.addApp(); // already a row: switched on, not listed twice
        QCOMPARE(rows(), (QStringList{"org.keepassxc.KeePassXC*", "org.gnome.Terminal*"}));
        chosen = QDir(apps).filePath(QStringLiteral("org.gnome.gedit.desktop"));
        // An application not yet listed is added at the end, already ignored.
        model.addApp();
        QCOMPARE(rows(),
                 (QStringList{"org.keepassxc.KeePassXC*", "org.gnome.Terminal*", "org.gnome.gedit*"}));
    }

    void statisticsFormatting()
    {
        // A fixed US English locale, so the thousands separator is a comma whatever the machine's
        // locale is.
        const QLocale english(QLocale::English, QLocale::UnitedStates);
        QCOMPARE(StatisticsViewModel::formatNumber(12345, english), QStringLiteral("12,345"));
        QCOMPARE(StatisticsViewModel::formatNumber(7, english), QStringLiteral("7"));
        // wholePercent truncates rather than rounds (62.5 gives 62, 37.9 gives 37) and turns NaN
        // into 0.
        QCOMPARE(StatisticsViewModel::wholePercent(62.5), QStringLiteral("62"));
        QCOMPARE(StatisticsViewModel::wholePercent(37.9), QStringLiteral("37"));
        QCOMPARE(StatisticsViewModel::wholePercent(100), QStringLiteral("100"));
        QCOMPARE(StatisticsViewModel::wholePercent(std::nan("")), QStringLiteral("0"));
        // Checks two points of the width formula against a width of 400: an input of 0.5 still
        // gets 4, and an input of 50 gets 198.
        QCOMPARE(StatisticsViewModel::segmentWidth(0.5, 400), 4.0);
        QCOMPARE(StatisticsViewModel::segmentWidth(50, 400), 198.0);

        TestEnvironment env;
        // A fresh environment's statistics have nothing recorded, so every text is empty except
        // the record line, which still names its all-time period.
        StatisticsViewModel stats(env.statistics());
        QVERIFY(stats.topSource().isEmpty());
        QVERIFY(stats.shares().isEmpty());
        QVERIFY(stats.peakDetail().isEmpty() && stats.peakValue().isEmpty());
        QVERIFY(stats.quietDetail().isEmpty() && stats.quietValue().isEmpty());
        QVERIFY2(stats.recordLine().endsWith(QStringLiteral(" (All-time)")), qPrintable(stats.recordLine()));
    }

    // A first run on the Statistics tab: no source yet, an empty bar without legend, warming-up rows.
    void statisticsFirstRun()
    {
        SettingsFixture f;
        StatisticsViewModel stats(f.env.statistics());
        // The statistics model is handed to the window model before the tab opens, so the page
        // binds to it from the start.
        f.model.setStatistics(&stats);
        f.model.setActiveTab(QStringLiteral("Statistics"));
        ViewUnderTest v(f.model);
        QVERIFY(QTest::qWaitForWindowExposed(&v.view));
        QTRY_VERIFY(v.find("topSource"));
        // With no sources yet, the top-source text is a placeholder.
        QCOMPARE(v.find("topSource")->property("text").toString(), QStringLiteral("Scanning sources..."));
        // An empty share list draws no bar segments.
        QVERIFY(itemsNamed(v.view.rootObject(), QStringLiteral("shareSegment")).isEmpty());
        for (QQuickItem* detail : itemsNamed(v.view.rootObject(), QStringLiteral("activityDetail"))) {
            QCOMPARE(detail->property("text").toString(), QStringLiteral("Telemetry warming up..."));
        }
        const QList<QQuickItem*> values = itemsNamed(v.view.rootObject(), QStringLiteral("activityValue"));
        // Exactly two activity values are shown, each a dash while there is no data.
        QCOMPARE(values.size(), 2);
        for (QQuickItem* value : values) {
            QCOMPARE(value->property("text").toString(), QStringLiteral("—"));
        }
    }

    // A theme card sets the theme under a short cross-fade from a picture of the old colours; the picture
    // is gone once the fade ends.
    // While the updater waits for its feed, both pages that show it have a spinner, and the spinner stands
    // out from the page in either theme.
    void spinnersWhileWaiting()
    {
        // A local server that never answers keeps the updater in its checking state for the whole
        // test.
        LocalHttpServer feed([](const LocalHttpServer::Request&) {
            LocalHttpServer::Response never;
            never.hang = true;
            return never;
        });
        SettingsFixture f;
        // The updater reads its feed URL from this defaults key, here pointing at the hanging
        // local server.
        f.env.defaults->set(UpdateManager::feedURLKey, feed.url(QStringLiteral("/appcast.json")).toString());
        FakeUpdateInstaller installer;
        UpdateManager updates(f.env.settings(), *f.env.defaults, installer,
                              UpdateManager::Options{.currentBuildNumber = 10,
                                                     .currentVersion = QStringLiteral("1.4.0"),
                                                     .publicKey = {},
                                                     .installedBundlePath = {},
                                                     .terminate = {},
                                                     .copyItem = {}});
        UpdateStatusViewModel status(updates);
        // A separate window model carries the update status, since the fixture's own model was
        // built without one.
        SettingsWindowViewModel model(f.env.settings(), f.env.notifications, QStringLiteral("1.4.0"),
                                      &f.recorder, &status, {});
        status.checkNow();
        // checkNow starts the request; the kind becomes "checking" and stays there because the
        // server never replies.
        QTRY_COMPARE(status.kind(), QStringLiteral("checking"));
        // Relative luminance with the Rec. 709 weights on 0 to 1 channels; the spinner must differ
        // from the page background by more than 0.5 in both themes.
        const auto luminance = [](const QColor& c) {
            return 0.2126 * c.redF() + 0.7152 * c.greenF() + 0.0722 * c.blueF();
        };
        for (const bool light : {false, true}) {
            f.env.settings().setThemeMode(light ? AppThemeMode::light : AppThemeMode::dark);
            for (const auto& [tab, name] :
                 {std::pair{"Updates", "updatesSpinner"}, {"General", "generalUpdateSpinner"}}) {
                model.setActiveTab(QString::fromLatin1(tab));
                ViewUnderTest v(model);
                // Binds the theme in this view's engine to these settings, so the spinner colour
                // follows the theme just set.
                DeckTheme::useSettings(*v.view.engine(), &f.env.settings());
                QVERIFY(QTest::qWaitForWindowExposed(&v.view));
                QQuickItem* spinner = nullptr;
                // The assignment sits inside the wait so that the spinner checked below is the one
                // that was found.
                QTRY_VERIFY((spinner = v.find(QString::fromLatin1(name))) && spinner->isVisible() &&
                            spinner->width() > 0);
                const QColor ink = spinner->property("color").value<QColor>();
                const QColor page = DeckTheme::color(DeckTheme::Role::settingsBackground, light);
                QVERIFY2(std::abs(luminance(ink) - luminance(page)) > 0.5,
                         qPrintable(QStringLiteral("%1 on %2").arg(ink.name(QColor::HexArgb), page.name())));
                const QByteArray look = qgetenv("VARNOK_LOOK_AT");
                // Only the Updates page is saved, after a short wait, with %1 in the path replaced
                // by light or dark.
                if (!look.isEmpty() && QLatin1String(tab) == QLatin1String("Updates")) {
                    QTest::qWait(300);
                    v.view.grabWindow().save(QString::fromLocal8Bit(look).arg(light ? "light" : "dark"));
                }
            }
        }
    }

    // The texts name the hosts actually configured, and an installation that does not update itself says
    // how a newer release is had: from the system's package manager, or from the download page.
    void textsTellTheTruth_data()
    {
        // One row for an installation the system manages and one for a build from source.
        QTest::addColumn<bool>("bySystem");
        QTest::newRow("package of the system") << true;
        QTest::newRow("build from source") << false;
    }
    void textsTellTheTruth()
    {
        QFETCH(bool, bySystem);
        SettingsFixture f;
        // A stored feed URL and a stored newer release (build 11 against the current build 10)
        // make the status read updateAvailable right after construction.
        f.env.defaults->set(UpdateManager::feedURLKey,
                            QStringLiteral("https://updates.example.org/appcast.json"));
        AppUpdateInfo release;
        release.version = QStringLiteral("1.5.0");
        release.buildNumber = 11;
        release.downloadURL = QStringLiteral("https://updates.example.org/varnok.tar.gz");
        release.sha256 = QString(64, u'0');
        release.releaseDate = QStringLiteral("2026-12-01");
        f.env.defaults->set(UpdateManager::availableReleaseKey,
                            QString::fromUtf8(QJsonDocument(release.toJson()).toJson()));
        FakeUpdateInstaller installer;
        UpdateManager updates(f.env.settings(), *f.env.defaults, installer,
                              UpdateManager::Options{.currentBuildNumber = 10,
                                                     .currentVersion = QStringLiteral("1.4.0"),
                                                     .publicKey = {},
                                                     .installedBundlePath = {},
                                                     .installedBySystem = bySystem,
                                                     .terminate = {},
                                                     .copyItem = {}});
        UpdateStatusViewModel status(updates);
        QCOMPARE(status.kind(), QStringLiteral("updateAvailable"));
        // The note and the how-to text depend on installedBySystem: the package manager in one
        // case, the feed's host in the other.
        QCOMPARE(status.packageManagerNote(),
                 bySystem ? QStringLiteral("Updates come from your system's package manager.")
                          : QStringLiteral("This build of varnok does not update itself."));
        QVERIFY2(
            status.howToUpdate().contains(bySystem ? u"package manager" : u"https://updates.example.org/"),
            qPrintable(status.howToUpdate()));
        SettingsWindowViewModel model(f.env.settings(), f.env.notifications, QStringLiteral("1.4.0"),
                                      &f.recorder, &status, {});
        model.setAnalyticsHost(QStringLiteral("telemetry.example.org"));
        // Collects the text of every visible item in the tree, breadth-first, skipping items with
        // no text property, joined by newlines.
        const auto texts = [](QQuickItem* root) {
            QStringList all;
            QList<QQuickItem*> todo{root};
            while (!todo.isEmpty()) {
                QQuickItem* item = todo.takeFirst();
                todo += item->childItems();
                if (item->isVisible() && item->property("text").isValid()) {
                    all << item->property("text").toString();
                }
            }
            return all.join(u'\n');
        };
        for (const auto& [tab, expected] :
             {std::pair{"General", "Silently checks updates.example.org once every 24 hours"},
              {"Privacy", "to telemetry.example.org. Clipboard content is never sent."},
              {"Updates",
               bySystem ? "Install it with your system's package manager" : "Open Download Page"}}) {
            model.setActiveTab(QString::fromLatin1(tab));
            ViewUnderTest v(model);
            QVERIFY(QTest::qWaitForWindowExposed(&v.view));
            // Each page must show its expected sentence, which names the configured feed or
            // telemetry host; the tab name is the failure message.
            QTRY_VERIFY2(texts(v.view.rootObject()).contains(QLatin1String(expected)), tab);
        }
    }

    void themeCards()
    {
        SettingsFixture f;
        ViewUnderTest v(f.model);
        QVERIFY(QTest::qWaitForWindowExposed(&v.view));
        // Waits until the card has been laid out, so its centre is a real point to click.
        QTRY_VERIFY(v.find("themeCard-Light") && v.find("themeCard-Light")->width() > 0);
        // The first run's theme is dark.
        QVERIFY(!f.model.lightTheme());
        QQuickItem* card = v.find("themeCard-Light");
        QTest::mouseClick(&v.view, Qt::LeftButton, {}, sceneCentre(card));
        QTRY_VERIFY(f.model.lightTheme());
        QCOMPARE(f.env.settings().themeMode(), AppThemeMode::light);
        // The fade overlay hides once the cross-fade has ended.
        QTRY_VERIFY(!v.find("themeFade")->isVisible());
    }

    // Where the desktop keeps its keys, the Shortcuts page shows the command to bind there in place of the
    // recorder, and Copy puts it on the clipboard.
    void desktopKeepsItsKeys()
    {
        SettingsFixture f;
        // A non-empty desktop command makes the Shortcuts page show it in place of the record
        // button.
        f.recorder.setDesktopCommand(QStringLiteral("varnok toggle"));
        ViewUnderTest v(f.model);
        QVERIFY(QTest::qWaitForWindowExposed(&v.view));
        QTest::mouseClick(&v.view, Qt::LeftButton, {}, sceneCentre(v.find("tab-Shortcuts")));
        QTRY_VERIFY(v.find("desktopCommand") && v.find("desktopCommand")->isVisible() &&
                    v.find("desktopCommand")->width() > 0);
        QVERIFY(!v.find("recordButton")->isVisible());
        // The clipboard is cleared first, so any text found afterwards came from the Copy click.
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(&v.view, Qt::LeftButton, {}, sceneCentre(v.find("copyCommandButton")));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("varnok toggle"));
        if (const QByteArray look = qgetenv("VARNOK_LOOK_AT"); !look.isEmpty()) {
            v.view.grabWindow().save(QString::fromLocal8Bit(look));
        }
    }

    // The view offscreen: the sidebar switches pages, the Shortcuts page shows the key caps and records;
    // leaving the tab ends the recording.
    void view()
    {
        SettingsFixture f;
        ViewUnderTest v(f.model);
        QQuickView& view = v.view;
        // If the QML failed to load, the view's first error becomes the failure message.
        QVERIFY2(view.rootObject(),
                 qPrintable(view.errors().isEmpty() ? QString() : view.errors().first().toString()));
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        const auto find = [&](const QString& name) { return v.find(name); };
        const auto centre = [](const QQuickItem* item) { return sceneCentre(item); };
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre(find("tab-Shortcuts")));
        QCOMPARE(f.model.activeTab(), QStringLiteral("Shortcuts"));
        QTRY_COMPARE(find("tabTitle")->property("text").toString(), QStringLiteral("Shortcuts"));
        QTRY_VERIFY(find("recordButton"));
        // The button must be visible and have a width, so the click below lands on it.
        QTRY_VERIFY(find("recordButton")->isVisible() && find("recordButton")->width() > 0);
        QStringList shown;
        for (QQuickItem* cap : itemsNamed(view.rootObject(), QStringLiteral("keycapName"))) {
            shown << cap->property("text").toString();
        }
        // The first-run shortcut shows as Shift, Super, V.
        QCOMPARE(shown, (QStringList{"Shift", "Super", "V"}));
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre(find("recordButton")));
        QVERIFY(f.recorder.isRecording());
        // Leaving the Shortcuts tab ends both recording and monitoring.
        QTest::mouseClick(&view, Qt::LeftButton, {}, centre(find("tab-General")));
        QTRY_VERIFY(!f.recorder.isRecording());
        QVERIFY(!f.recorder.isMonitoring());
        // The strip at the sidebar's top: a double click zooms, a press that moves hands the window over.
        QQuickItem* strip = find("dragStrip");
        const QPoint onStrip = centre(strip);
        // A double click zooms once without starting a move.
        QTest::mouseDClick(&view, Qt::LeftButton, {}, onStrip);
        QCOMPARE(f.zooms, 1);
        QCOMPARE(f.moves, 0);
        // A press followed by movement calls the move hook once.
        QTest::mousePress(&view, Qt::LeftButton, {}, onStrip);
        QTest::mouseMove(&view, onStrip + QPoint(10, 4));
        QTest::mouseRelease(&view, Qt::LeftButton, {}, onStrip + QPoint(10, 4));
        QCOMPARE(f.moves, 1);

        f.model.setUpdateAvailable(true);
        const auto dots = [&] {
            int visible = 0;
            for (QQuickItem* dot : itemsNamed(view.rootObject(), QStringLiteral("updateTabDot"))) {
                visible += dot->isVisible() ? 1 : 0;
            }
            return visible;
        };
        // Exactly one item named updateTabDot becomes visible.
        QTRY_COMPARE(dots(), 1);
    }
};

// QTEST_MAIN runs the slots under a GUI application, which the windows and the clipboard used here
// need, unlike the GUI-less settings test.
QTEST_MAIN(tst_SettingsWindow)
#include "tst_SettingsWindow.moc"
