/*
 * Checks the key-code tables and the global shortcut manager against a fake hot-key service. The
 * table tests turn native modifier masks and key codes into Qt values and display names and back
 * again, including layout labels and quick-paste digits. The manager tests build a TestEnvironment
 * and pass its settings and a FakeHotKeyService to GlobalShortcutManager. They call start(), then
 * change the drawer shortcut settings or press combinations on the fake, and watch
 * onHotKeyTriggered and the fake's registrations. A press reaches the callback only once the event
 * loop runs, so counts are read with QTRY_COMPARE or after a short wait.
 */
#include "TestSupport.h"
#include "core/Notifications.h"
#include "fake/FakeInput.h"
#include "keys/KeyCodes.h"
#include "shortcuts/GlobalShortcutManager.h"

#include <QtTest>

class tst_GlobalShortcutManager : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a native mask with the Qt modifiers and display names it must map to; names
    // always come in Shift, Ctrl, Alt, Super order, whatever order the modifiers are listed in.
    void modifierMasks_data()
    {
        QTest::addColumn<quint32>("mask");
        QTest::addColumn<Qt::KeyboardModifiers>("qt");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("default Shift+Command")
            << quint32(0x120000) << (Qt::ControlModifier | Qt::ShiftModifier) << QStringList{"Shift", "Ctrl"};
        QTest::newRow("Command+Option+Shift")
            << quint32(0x1A0000) << (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier)
            << QStringList{"Shift", "Ctrl", "Alt"};
        QTest::newRow("default Shift+Control")
            << quint32(0x60000) << (Qt::MetaModifier | Qt::ShiftModifier) << QStringList{"Shift", "Super"};
        QTest::newRow("Control is Super")
            << quint32(0x40000) << Qt::KeyboardModifiers(Qt::MetaModifier) << QStringList{"Super"};
        // The Caps Lock bit alone yields no Qt modifier and no name, so it cannot form a shortcut
        // on its own.
        QTest::newRow("Caps Lock only") << quint32(0x10000) << Qt::KeyboardModifiers() << QStringList{};
    }
    void modifierMasks()
    {
        QFETCH(quint32, mask);
        QFETCH(Qt::KeyboardModifiers, qt);
        QFETCH(QStringList, names);
        QCOMPARE(KeyCodes::qtModifiers(mask), qt);
        // The way back cannot restore Caps Lock, so the expected mask has capsLockMask cleared;
        // for 0x10000 both sides become zero.
        QCOMPARE(KeyCodes::modifierMask(qt), mask & ~KeyCodes::capsLockMask);
        QCOMPARE(KeyCodes::modifierNames(mask), names);
    }

    void keyTable()
    {
        // Every code with a key comes back from its key, except the keypad's and the right-hand modifiers,
        // which share keys with the main block.
        for (quint16 code = 0; code < 128; ++code) {
            const auto key = KeyCodes::qtKey(code);
            if (key && !QList<quint16>{54, 60, 61, 62, 65, 75, 78}.contains(code)) {
                QCOMPARE(KeyCodes::keyCode(*key), code);
            }
        }
        QCOMPARE(KeyCodes::qtKey(9), Qt::Key_V);
        QCOMPARE(KeyCodes::qtKey(55), Qt::Key_Control); // Command is the shortcut modifier
        QCOMPARE(KeyCodes::qtKey(59), Qt::Key_Meta);
        // Code 52 has no Qt key, and the last test relies on this to register nothing.
        QCOMPARE(KeyCodes::qtKey(52), std::nullopt);
        QCOMPARE(KeyCodes::keyName(0), QStringLiteral("A"));
        QCOMPARE(KeyCodes::keyName(22), QStringLiteral("6"));
        QCOMPARE(KeyCodes::keyName(36), QStringLiteral("Return"));
        QCOMPARE(KeyCodes::keyName(53), QStringLiteral("Esc"));
        QCOMPARE(KeyCodes::keyName(126), QStringLiteral("↑"));
        // Every key has a name; symbol keys show the US layout's symbol until the platform tells the user's.
        for (quint16 code = 0; code < 128; ++code) {
            if (KeyCodes::qtKey(code)) {
                // A name starting with "Key " would mean the name table fell back to a generic
                // label for a code that qtKey knows.
                QVERIFY2(!KeyCodes::keyName(code).startsWith(u"Key "), qPrintable(KeyCodes::keyName(code)));
            }
        }
        QCOMPARE(KeyCodes::keyName(27), QStringLiteral("-"));
        QCOMPARE(KeyCodes::keyName(44), QStringLiteral("/"));
        QCOMPARE(KeyCodes::keyName(96), QStringLiteral("F5"));
        QCOMPARE(KeyCodes::shortcutText(0x120000, 24), QStringLiteral("Shift+Ctrl+="));
        // Layout labels replace only the codes they list; code 9 keeps its own name, and an empty
        // map restores the US symbols for the later checks.
        KeyCodes::setLayoutLabels({{24, QStringLiteral("´")}, {44, QStringLiteral("-")}}); // a German layout
        QCOMPARE(KeyCodes::shortcutText(0x120000, 24), QStringLiteral("Shift+Ctrl+´"));
        QCOMPARE(KeyCodes::keyName(44), QStringLiteral("-"));
        QCOMPARE(KeyCodes::keyName(9), QStringLiteral("V"));
        KeyCodes::setLayoutLabels({});
        // Scan codes come from a separate table and do not depend on the layout labels just
        // cleared.
        QCOMPARE(KeyCodes::scanCodeForKeyCode(24), 21u);
        QCOMPARE(KeyCodes::scanCodeForKeyCode(44), 61u);
        QCOMPARE(KeyCodes::shortcutText(0x120000, 9), QStringLiteral("Shift+Ctrl+V"));
        QCOMPARE(KeyCodes::shortcutText(0x1E0000, 40), QStringLiteral("Shift+Ctrl+Alt+Super+K"));
        QList<int> digits;
        // The codes are listed in the order of digits 1 to 9 and then 0, so the expected list
        // counts up; code 9 is not a digit key and maps to 0 through value_or.
        for (quint16 code : {18, 19, 20, 21, 23, 22, 26, 28, 25, 29, 9}) {
            digits.append(KeyCodes::quickPasteDigit(code).value_or(0));
        }
        QCOMPARE(digits, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0}));
    }

    // The default combination is registered on start(), and a press must be delivered later, from
    // the event loop, rather than inside the fake's emit.
    void registersDefaultAndHandsPressToEventLoop()
    {
        TestEnvironment env;
        FakeHotKeyService hotKeys;
        GlobalShortcutManager manager(hotKeys, env.settings());
        int calls = 0;
        bool insideSignal = false;
        manager.onHotKeyTriggered = [&] {
            // A callback run synchronously from press() would see insideSignal still true and fail
            // here.
            QVERIFY(!insideSignal);
            ++calls;
        };
        manager.start();
        QVERIFY(manager.isRegistered());
        QVERIFY(hotKeys.isRegistered(Qt::Key_V, Qt::MetaModifier | Qt::ShiftModifier));

        insideSignal = true;
        hotKeys.press(Qt::Key_V, Qt::MetaModifier | Qt::ShiftModifier);
        insideSignal = false;
        // Right after the press nothing has run yet; QTRY_COMPARE then spins the event loop until
        // the queued call arrives.
        QCOMPARE(calls, 0);
        QTRY_COMPARE(calls, 1);
        hotKeys.press(Qt::Key_V, Qt::MetaModifier | Qt::ShiftModifier);
        QTRY_COMPARE(calls, 2);

        // Another signature is not ours.
        Q_EMIT hotKeys.hotKeyPressed(HotKeyID{0x41424344, 1});
        QTest::qWait(20);
        QCOMPARE(calls, 2);
    }

    // Each setting change re-registers on its own, and the old combination is released before the
    // new one is tried.
    void changedShortcutReplacesTheOld()
    {
        TestEnvironment env;
        FakeHotKeyService hotKeys;
        GlobalShortcutManager manager(hotKeys, env.settings());
        int calls = 0;
        manager.onHotKeyTriggered = [&] { ++calls; };
        manager.start();

        env.settings().setDrawerShortcutKeyCode(40);         // K
        env.settings().setDrawerShortcutModifiers(0x140000); // Control+Command
        QVERIFY(hotKeys.isRegistered(Qt::Key_K, Qt::ControlModifier | Qt::MetaModifier));
        // A count of one means the default combination is gone, not merely joined by the new one.
        QCOMPARE(hotKeys.registeredCount(), 1);
        // Both settings announce themselves: the key first (with the old modifiers), then the modifiers.
        QCOMPARE(hotKeys.attempts.mid(1), (QList<FakeHotKeyService::Combination>{
                                              {Qt::Key_K, Qt::MetaModifier | Qt::ShiftModifier},
                                              {Qt::Key_K, Qt::ControlModifier | Qt::MetaModifier}}));
        // The old combination no longer triggers; only the new one counts, and the wait confirms
        // no second call is queued.
        hotKeys.press(Qt::Key_V, Qt::MetaModifier | Qt::ShiftModifier);
        hotKeys.press(Qt::Key_K, Qt::ControlModifier | Qt::MetaModifier);
        QTRY_COMPARE(calls, 1);
        QTest::qWait(20);
        QCOMPARE(calls, 1);
    }

    // The fake refuses any combination in its taken list, which models another program already
    // holding it.
    void refusedCombinationLeavesNoHotKey()
    {
        TestEnvironment env;
        FakeHotKeyService hotKeys;
        GlobalShortcutManager manager(hotKeys, env.settings());
        int calls = 0;
        manager.onHotKeyTriggered = [&] { ++calls; };
        manager.start();

        hotKeys.taken.append({Qt::Key_K, Qt::MetaModifier | Qt::ShiftModifier});
        env.settings().setDrawerShortcutKeyCode(40);
        // The default was released before the refused attempt, so nothing at all is registered
        // now.
        QVERIFY(!manager.isRegistered());
        QCOMPARE(hotKeys.registeredCount(), 0);
        QCOMPARE(env.settings().drawerShortcutKeyCode(), quint16(40)); // the setting keeps the choice
        hotKeys.press(Qt::Key_V, Qt::MetaModifier | Qt::ShiftModifier);
        hotKeys.press(Qt::Key_K, Qt::MetaModifier | Qt::ShiftModifier);
        QTest::qWait(20);
        QCOMPARE(calls, 0);

        // A key this keyboard lacks registers nothing either.
        env.settings().setDrawerShortcutKeyCode(52);
        // Code 52 maps to no Qt key, so the manager has nothing to hand to the service.
        QVERIFY(!manager.isRegistered());
    }
};

QTEST_GUILESS_MAIN(tst_GlobalShortcutManager)
#include "tst_GlobalShortcutManager.moc"
