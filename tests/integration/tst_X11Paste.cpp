/*
 * Pastes into real X clients and tests the drawer's hot key. In tst_X11Paste, AutoPaster writes an
 * item to the clipboard and posts a keystroke through X11KeySynthesizer into a zenity entry, xev
 * or xterm; the test then reads back what arrived and what the clipboard offers. The monitor runs
 * throughout and asks AutoPaster for its last pasted change count, ClipboardKeeper sits over
 * pasteboard, monitor and paster, and every paste starts with the test's own window in front and
 * the target captured beforehand. tst_X11HotKey registers the shortcut through
 * GlobalShortcutManager and presses keys with xdotool. main runs the hot-key suite first, then the
 * paste suite, and ORs their results.
 */
#include "PasteSupport.h"
#include "TestSupport.h"
#include "capture/PasteboardMonitor.h"
#include "capture/TextPayloadBuilder.h"
#include "deck/DeckCacheManager.h"
#include "model/PayloadReader.h"
#include "paste/AutoPaster.h"
#include "paste/ClipboardKeeper.h"
#include "platform/x11/X11HotKeyService.h"
#include "platform/x11/X11KeyMap.h"
#include "platform/x11/X11KeySynthesizer.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11Workspace.h"
#include "shortcuts/GlobalShortcutManager.h"
#include "storage/MemoryStoreContext.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <xcb/xcb_keysyms.h>

#include <memory>

namespace {

// Runs a client to its end without blocking the event loop: we may own the clipboard it reads.
QByteArray output(const QString& program, const QStringList& args, const QByteArray& input = {})
{
    QProcess p;
    p.start(program, args);
    p.waitForStarted();
    p.write(input);
    p.closeWriteChannel();
    (void)QTest::qWaitFor([&] { return p.state() == QProcess::NotRunning; }, 10000);
    // On the 10 s timeout, whatever output exists so far is returned.
    return p.readAllStandardOutput();
}

} // namespace

// Pastes into real applications through the real clipboard, window manager and XTest; the drawer's hot key
// through real key grabs.
class tst_X11Paste : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<X11Pasteboard> m_pasteboard;
    std::unique_ptr<X11Workspace> m_workspace;
    std::unique_ptr<X11KeySynthesizer> m_keys;
    // Payload files the paster loads by name; imageClipOffersTiff adds shot.png here.
    Payloads m_payloads;
    std::unique_ptr<MemoryStoreContext> m_store;
    std::unique_ptr<DeckCacheManager> m_deck;
    std::unique_ptr<TextPayloadBuilder> m_builder;
    std::unique_ptr<PasteboardMonitor> m_monitor;
    std::unique_ptr<AutoPaster> m_paster;
    std::unique_ptr<ClipboardKeeper> m_keeper;
    // Stands in for the drawer: focusOwnWindow puts it in front before each paste.
    std::unique_ptr<QWindow> m_ownWindow;

    // Matches by process id, so any window of that process counts.
    bool isFront(qint64 pid) const
    {
        const auto front = m_workspace->frontmostApplication();
        return front && front->processIdentifier == pid;
    }

    // Our window takes the focus, as the drawer does when it opens.
    void focusOwnWindow()
    {
        // show, raise and requestActivate together, then up to 5 s until the workspace reports
        // this process in front.
        m_ownWindow->show();
        m_ownWindow->raise();
        m_ownWindow->requestActivate();
        QTRY_VERIFY_WITH_TIMEOUT(isFront(QCoreApplication::applicationPid()), 5000);
    }

    // Starts `zenity --entry`, waits until its entry has the focus, then takes the focus away from it.
    std::pair<std::unique_ptr<QProcess>, RunningApplication> startEntry()
    {
        // If zenity is not in front within 15 s, an empty RunningApplication (windowId 0) is
        // returned; pasteIntoEntry checks for it.
        auto zenity = std::make_unique<QProcess>();
        zenity->start(QStringLiteral("zenity"),
                      {QStringLiteral("--entry"), QStringLiteral("--title=Paste target"),
                       QStringLiteral("--text=Paste here")});
        zenity->waitForStarted();
        const qint64 pid = zenity->processId();
        if (!QTest::qWaitFor([&] { return isFront(pid); }, 15000)) {
            return {std::move(zenity), RunningApplication{}};
        }
        // Captured while zenity is in front, before focusOwnWindow takes the focus away.
        const RunningApplication target = *m_workspace->frontmostApplication();
        focusOwnWindow();
        return {std::move(zenity), target};
    }

    // Waits until the paste keystroke has gone out (0.18 s after the request, or later when the machine is
    // busy), then gives the target a moment to ask us for the clipboard.
    void waitForKeystroke(int postedBefore)
    {
        // finishedPosts counts completed posts; waiting for it to pass the value taken before the
        // request means this paste's keystroke has gone out.
        QVERIFY(QTest::qWaitFor([&] { return m_keys->finishedPosts() > postedBefore; }, 5000));
        QTest::qWait(300);
    }

    // What the entry holds once the paste has arrived: Return makes zenity print it and quit.
    QString entryText(QProcess& zenity, int postedBefore)
    {
        waitForKeystroke(postedBefore);
        // xdotool sends Return to the focused window, which after the paste is the entry.
        output(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
        (void)QTest::qWaitFor([&] { return zenity.state() == QProcess::NotRunning; }, 5000);
        return QString::fromUtf8(zenity.readAllStandardOutput()).chopped(1); // zenity ends with a newline
    }

    QString pasteIntoEntry(const std::function<void(const RunningApplication&)>& paste)
    {
        auto [zenity, target] = startEntry();
        // windowId 0 marks a zenity that never came to the front; the returned text fails the
        // caller's compare with a readable value.
        if (target.windowId == 0) {
            return QStringLiteral("<zenity did not take the focus>");
        }
        // Read before the paste, so waitForKeystroke waits for this paste's post and not an
        // earlier one.
        const int posted = m_keys->finishedPosts();
        paste(target);
        const QString text = entryText(*zenity, posted);
        // Two poll intervals so the monitor has looked at our write before the caller checks the
        // deck.
        QTest::qWait(2 * PasteboardMonitor::pollIntervalMs);
        return text;
    }

    QStringList targets()
    {
        // Asking for TARGETS lists the offered types, one per line.
        return QString::fromUtf8(
                   output(QStringLiteral("xclip"),
                          {QStringLiteral("-selection"), QStringLiteral("clipboard"), QStringLiteral("-t"),
                           QStringLiteral("TARGETS"), QStringLiteral("-o")}))
            .split(u'\n', Qt::SkipEmptyParts);
    }
    QByteArray clipboard(const QString& target)
    {
        // Goes through output, not a blocking wait, because this process may own the clipboard
        // xclip reads.
        return output(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                                QStringLiteral("-t"), target, QStringLiteral("-o")});
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnvironment>();
        Clock::setShared(nullptr);
        // Default read limits, unlike the capture suite.
        m_pasteboard = std::make_unique<X11Pasteboard>();
        m_workspace = std::make_unique<X11Workspace>();
        m_keys = std::make_unique<X11KeySynthesizer>();
        m_store = std::make_unique<MemoryStoreContext>();
        m_deck = std::make_unique<DeckCacheManager>(*m_env->media, m_env->settings(), m_env->statistics());
        m_deck->configure(m_store.get());
        m_builder = std::make_unique<TextPayloadBuilder>(*m_deck, *m_env->media);
        m_monitor =
            std::make_unique<PasteboardMonitor>(*m_pasteboard, *m_workspace, m_env->settings(), *m_builder);
        m_paster = std::make_unique<AutoPaster>(*m_pasteboard, *m_workspace, *m_keys, m_payloads,
                                                m_env->statistics());
        // The monitor asks the paster for the change count of its last write; the empty-deck
        // checks show such writes are never captured.
        m_monitor->setLastPastedChangeCount([this] { return m_paster->lastPastedChangeCount(); });
        // Its effect is tested in copyOutlivesItsOwner.
        m_keeper = std::make_unique<ClipboardKeeper>(*m_pasteboard, *m_monitor, *m_paster);
        // Monitoring starts before any slot here, so every external copy in this suite is
        // captured.
        m_monitor->startMonitoring();
        m_ownWindow = std::make_unique<QWindow>();
        m_ownWindow->setTitle(QStringLiteral("varnok test window"));
        m_ownWindow->resize(300, 200);
        focusOwnWindow();
    }

    void pastesIntoEntry_data()
    {
        // kind travels as an int through the test data; plain selects a plain-text paste, and
        // arrives is what the entry should hold.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("plain");
        QTest::addColumn<QString>("arrives");
        QString mixed;
        for (int i = 0; i < 60; ++i) {
            mixed += QStringLiteral("word%1 ").arg(i, 3, 10, QChar(u'0'));
        }
        mixed = mixed.left(600);
        QTest::newRow("text") << int(DeckItemKind::text) << QStringLiteral("Grüße")
                              << QStringLiteral("Grüße aus varnok — 👋") << false
                              << QStringLiteral("Grüße aus varnok — 👋");
        QTest::newRow("plain text is cut to 500")
            << int(DeckItemKind::text) << mixed.left(500) << mixed << true << mixed.left(500);
        QTest::newRow("link") << int(DeckItemKind::url) << QStringLiteral("example.org/docs")
                              << QStringLiteral("https://example.org/docs?page=2") << false
                              << QStringLiteral("https://example.org/docs?page=2");
        // A file URL arrives in the entry as the file's name, decoded from the URL.
        QTest::newRow("file") << int(DeckItemKind::file) << QStringLiteral("notes 2026.txt")
                              << QStringLiteral("file:///tmp/notes%202026.txt") << false
                              << QStringLiteral("notes 2026.txt");
    }
    void pastesIntoEntry()
    {
        QFETCH(int, kind);
        QFETCH(QString, preview);
        QFETCH(QString, raw);
        QFETCH(bool, plain);
        QFETCH(QString, arrives);
        // The paste uses the target captured before focus moved to our window.
        const QString text = pasteIntoEntry([&](const RunningApplication& target) {
            m_paster->pasteItem(clip(DeckItemKind(kind), preview, raw), plain, target);
        });
        QCOMPARE(text, arrives);
        // Links and files offer both uri-list and plain text: uri-list carries raw, UTF8_STRING
        // carries the text the entry received.
        if (DeckItemKind(kind) == DeckItemKind::url || DeckItemKind(kind) == DeckItemKind::file) {
            const QStringList offered = targets();
            QVERIFY2(offered.contains(QStringLiteral("text/uri-list")) &&
                         offered.contains(QStringLiteral("text/plain")),
                     qPrintable(offered.join(u' ')));
            QCOMPARE(QString::fromUtf8(clipboard(QStringLiteral("text/uri-list"))).trimmed(), raw);
            QCOMPARE(QString::fromUtf8(clipboard(QStringLiteral("UTF8_STRING"))), arrives);
        }
        QVERIFY(m_deck->items().isEmpty()); // our writes are never captured
        // Waits for the paste cycle to end so the next row starts clean.
        QTRY_VERIFY(!m_paster->isPasting());
    }

    void imageClipOffersTiff()
    {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor(10, 132, 255));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // Registers the PNG under the name the clip refers to.
        m_payloads.files.insert(QStringLiteral("shot.png"), png);
        const QString text = pasteIntoEntry([&](const RunningApplication& target) {
            m_paster->pasteItem(clip(DeckItemKind::image, QStringLiteral("Screenshot / Image"), std::nullopt,
                                     QStringLiteral("shot.png")),
                                false, target);
        });
        QCOMPARE(text, QString()); // an entry takes no picture
        // The PNG is also offered as TIFF; size and a sample pixel must survive the conversion.
        const QImage tiff = QImage::fromData(clipboard(QStringLiteral("image/tiff")), "TIFF");
        QCOMPARE(tiff.size(), QSize(64, 48));
        QCOMPARE(tiff.pixelColor(10, 10), QColor(10, 132, 255));
        // The PNG itself is offered unchanged.
        QCOMPARE(clipboard(QStringLiteral("image/png")), png);
        QVERIFY(m_deck->items().isEmpty());
        QTRY_VERIFY(!m_paster->isPasting());
    }

    void secondRequestWithinGuardPastesNothing()
    {
        const QString text = pasteIntoEntry([&](const RunningApplication& target) {
            // The second request comes 100 ms later, inside the guard, so only "once" arrives.
            m_paster->pasteCustomString(QStringLiteral("once"), target);
            QTest::qWait(100);
            m_paster->pasteCustomString(QStringLiteral("twice"), target);
        });
        QCOMPARE(text, QStringLiteral("once"));
        QTRY_VERIFY(!m_paster->isPasting());
    }

    void keystrokeWaitsForHeldModifiers()
    {
        // xev prints every key event with its modifier state, so the test sees exactly what was
        // posted.
        QProcess xev;
        xev.start(QStringLiteral("xev"), {QStringLiteral("-event"), QStringLiteral("keyboard")});
        // xev's window is titled Event Tester; --sync waits until it exists.
        const QString window =
            QString::fromUtf8(
                output(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"),
                                                   QStringLiteral("--name"), QStringLiteral("Event Tester")}))
                .section(u'\n', 0, 0);
        QVERIFY(!window.isEmpty());
        focusOwnWindow();
        // Built by hand from the window id alone, since xev is not brought to the front through
        // the workspace here.
        const RunningApplication target{QString(), QStringLiteral("xev"), 0, window.toULongLong()};

        // Shift is held down when the paste is requested.
        output(QStringLiteral("xdotool"), {QStringLiteral("keydown"), QStringLiteral("shift")});
        m_paster->pasteCustomString(QStringLiteral("held"), target);
        // For 700 ms with Shift held, no V may be posted.
        QTest::qWait(700);
        const QByteArray before = xev.readAllStandardOutput();
        output(QStringLiteral("xdotool"), {QStringLiteral("keyup"), QStringLiteral("shift")});
        QByteArray after;
        (void)QTest::qWaitFor(
            [&] {
                // Collects output until the V press shows up or 5 s pass.
                after += xev.readAllStandardOutput();
                return after.contains("(keysym 0x76, v)");
            },
            5000);
        xev.kill();
        xev.waitForFinished();
        // before holds only what xev printed while Shift was down.
        QVERIFY2(!before.contains("keysym 0x76"), "the keystroke went out while Shift was held");
        // Control alone (state 0x4) when V goes down: a clean Control+V.
        QVERIFY2(after.contains("state 0x4, keycode 55 (keysym 0x76, v)"), after.constData());
        QTRY_VERIFY(!m_paster->isPasting());
    }

    void terminalGetsItsChord()
    {
        QTemporaryDir folder;
        const QString out = folder.filePath(QStringLiteral("typed"));
        QProcess xterm;
        // xterm pastes nothing on Control+Shift+V unless told to; many users set exactly this.
        xterm.start(QStringLiteral("xterm"),
                    {QStringLiteral("-xrm"),
                     QStringLiteral("XTerm*VT100.translations: #override Ctrl Shift <Key>V: "
                                    "insert-selection(CLIPBOARD)"),
                     QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"),
                     QStringLiteral("cat > '%1'").arg(out)});
        xterm.waitForStarted();
        QVERIFY(QTest::qWaitFor([&] { return isFront(xterm.processId()); }, 15000));
        const RunningApplication target = *m_workspace->frontmostApplication();
        QCOMPARE(target.bundleIdentifier, QStringLiteral("debian-xterm"));
        focusOwnWindow();

        // A user may have recorded the terminal's chord as the drawer's shortcut (the default of earlier
        // versions): our own grab must not take it from the keystroke we post.
        X11HotKeyService hotKeys;
        // Registers the terminal's chord as a hot key of our own.
        QVERIFY(hotKeys.registerHotKey({0x56524E4B, 1}, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier));
        QSignalSpy shortcutPresses(&hotKeys, &HotKeyService::hotKeyPressed);
        // Grabs are suspended around each post, so the posted chord reaches xterm instead of our
        // grab.
        m_keys->setAroundPosting([&] { hotKeys.suspendGrabs(); }, [&] { hotKeys.resumeGrabs(); });
        const int posted = m_keys->finishedPosts();
        m_paster->pasteCustomString(QStringLiteral("echo from varnok"), target);
        waitForKeystroke(posted);
        // Return ends the line so cat, reading through the terminal, writes it to the file.
        output(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Return")});
        const auto typed = [&] {
            QFile file(out);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        QTRY_VERIFY_WITH_TIMEOUT(!typed().isEmpty(), 5000);
        QCOMPARE(typed(), QByteArray("echo from varnok\n"));
        // The posted chord never reached our hot key.
        QCOMPARE(shortcutPresses.count(), 0);
        // The shortcut is ours again afterwards.
        output(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("ctrl+shift+v")});
        QTRY_COMPARE(shortcutPresses.count(), 1);
        // Clears the hooks so later slots post without them.
        m_keys->setAroundPosting({}, {});
        xterm.kill();
        xterm.waitForFinished();
        QTRY_VERIFY(!m_paster->isPasting());
    }

    void copyOutlivesItsOwner()
    {
        QProcess xclip;
        // -loops 1 makes xclip serve one request and then exit.
        xclip.start(QStringLiteral("xclip"),
                    {QStringLiteral("-quiet"), QStringLiteral("-loops"), QStringLiteral("1"),
                     QStringLiteral("-selection"), QStringLiteral("clipboard")});
        xclip.waitForStarted();
        xclip.write("copied, then the owner left");
        xclip.closeWriteChannel();
        // Our own read of the copy is xclip's one paste; then it quits.
        QTRY_VERIFY_WITH_TIMEOUT(xclip.state() == QProcess::NotRunning, 10000);
        // Exactly one item, since nothing in this suite was captured before.
        QTRY_COMPARE_WITH_TIMEOUT(m_deck->items().size(), 1, 5000);
        QCOMPARE(m_deck->items().first()->previewText(), QStringLiteral("copied, then the owner left"));
        // Put back as soon as the owner is gone.
        QTRY_COMPARE_WITH_TIMEOUT(clipboard(QStringLiteral("UTF8_STRING")),
                                  QByteArray("copied, then the owner left"), 2000);
        // Putting the content back added no second clip.
        QTest::qWait(3 * PasteboardMonitor::pollIntervalMs);
        QCOMPARE(m_deck->items().size(), 1);

        // Clearing the clipboard on purpose is respected.
        output(QStringLiteral("xsel"), {QStringLiteral("--clipboard"), QStringLiteral("--clear")});
        // A deliberate clear is seen as an empty type list.
        QTRY_VERIFY_WITH_TIMEOUT(m_pasteboard->types().isEmpty(), 5000);
        QTest::qWait(3 * PasteboardMonitor::pollIntervalMs);
        // Still empty several polls later: the clear is not undone.
        QVERIFY(m_pasteboard->types().isEmpty());
        QCOMPARE(m_deck->items().size(), 1);
    }

    // Stops the monitor before the fixture's objects are destroyed.
    void cleanupTestCase() { m_monitor->stopMonitoring(); }
};

// The drawer's hot key against real key grabs.
class tst_X11HotKey : public QObject {
    Q_OBJECT

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<X11HotKeyService> m_hotKeys;
    std::unique_ptr<GlobalShortcutManager> m_manager;
    // Bumped by the manager's callback on each hot-key press.
    int m_presses = 0;

    void press(const char* keys)
    {
        // execute blocks, which is fine here: xdotool reads nothing this process owns.
        QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QString::fromLatin1(keys)});
    }
    // Presses reach us through the event loop; give them time, then count.
    int pressesAfter(const char* keys)
    {
        // 300 ms for the grabbed press to reach the callback through the event loop.
        press(keys);
        QTest::qWait(300);
        return m_presses;
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnvironment>();
        m_hotKeys = std::make_unique<X11HotKeyService>();
        m_manager = std::make_unique<GlobalShortcutManager>(*m_hotKeys, m_env->settings());
        m_manager->onHotKeyTriggered = [this] { ++m_presses; };
        m_manager->start();
        // The default combination must register.
        QVERIFY(m_manager->isRegistered());
    }

    void firesOncePerPress()
    {
        m_presses = 0;
        // The default, Shift+Super+V; the terminals' paste chord stays theirs.
        QCOMPARE(pressesAfter("super+shift+v"), 1);
        QCOMPARE(pressesAfter("super+shift+v"), 2);
        // Ctrl+Shift+V is left to terminals; V with Super alone, or with an extra Alt, must not
        // match either, so only the exact modifiers fire.
        QCOMPARE(pressesAfter("ctrl+shift+v"), 2);
        QCOMPARE(pressesAfter("super+v"), 2);
        QCOMPARE(pressesAfter("super+shift+alt+v"), 2);
    }

    void firesWithLocksOn()
    {
        m_presses = 0;
        // A second connection to read the server's modifier state directly.
        xcb_connection_t* c = xcb_connect(nullptr, nullptr);
        // The test needs a modifier bound to Num Lock.
        const quint16 numLock = X11KeyMap::numLockMask(c);
        QVERIFY(numLock != 0);
        // query_pointer reports the current modifier state; it is masked to the Num Lock and Caps
        // Lock bits, and a failed reply counts as 0.
        auto lockState = [&] {
            XcbPtr<xcb_query_pointer_reply_t> pointer(xcb_query_pointer_reply(
                c, xcb_query_pointer(c, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root), nullptr));
            return pointer ? pointer->mask & (numLock | XCB_MOD_MASK_LOCK) : 0;
        };
        press("Num_Lock");
        // Waits until the server reports the lock on.
        QTRY_COMPARE(lockState(), numLock);
        QCOMPARE(pressesAfter("super+shift+v"), 1);
        press("Caps_Lock");
        QTRY_COMPARE(lockState(), numLock | XCB_MOD_MASK_LOCK);
        // Still fires with both locks on, so the grab covers the lock-bit combinations.
        QCOMPARE(pressesAfter("super+shift+v"), 2);
        press("Num_Lock");
        press("Caps_Lock");
        // Both locks are off again for later slots.
        QTRY_COMPARE(lockState(), 0);
        xcb_disconnect(c);
    }

    void changedShortcutTakesEffectAtOnce()
    {
        m_presses = 0;
        m_env->settings().setDrawerShortcutKeyCode(40);         // K
        m_env->settings().setDrawerShortcutModifiers(0x180000); // Option+Command
        // The new combination is registered at once, without calling start again.
        QVERIFY(m_manager->isRegistered());
        // The old combination no longer fires.
        QCOMPARE(pressesAfter("super+shift+v"), 0);
        QCOMPARE(pressesAfter("ctrl+alt+k"), 1);
    }

    void combinationHeldElsewhereRegistersNothing()
    {
        m_presses = 0;
        // Another client grabs Control+Shift+J first.
        xcb_connection_t* other = xcb_connect(nullptr, nullptr);
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(other);
        // Keycodes for the j keysym; the first one is grabbed.
        XcbPtr<xcb_keycode_t> codes(xcb_key_symbols_get_keycode(symbols, 'j'));
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(other)).data->root;
        // A checked grab returns any error, so the test knows the other client holds the
        // combination.
        XcbPtr<xcb_generic_error_t> error(xcb_request_check(
            other, xcb_grab_key_checked(other, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT,
                                        codes.get()[0], XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC)));
        QVERIFY(!error);

        // Each setting change re-registers. The modifiers change first, so for a moment the
        // combination is Control+Shift+K.
        m_env->settings().setDrawerShortcutModifiers(0x120000); // Shift+Command: Control+Shift+K
        m_env->settings().setDrawerShortcutKeyCode(38);         // J: Control+Shift+J, taken
        // Nothing registers, and the earlier combinations do not remain as a fallback.
        QVERIFY(!m_manager->isRegistered());
        QCOMPARE(pressesAfter("ctrl+shift+j"), 0);
        QCOMPARE(pressesAfter("ctrl+alt+k"), 0);
        QCOMPARE(pressesAfter("ctrl+shift+k"), 0);

        // Disconnecting releases the other client's grab.
        xcb_key_symbols_free(symbols);
        xcb_disconnect(other);
        // Once it is free again, choosing it again works.
        m_env->settings().setDrawerShortcutKeyCode(38);
        QVERIFY(m_manager->isRegistered());
        QCOMPARE(pressesAfter("ctrl+shift+j"), 1);
    }
};

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    // Nonzero if either suite failed.
    int status = 0;
    {
        // Each suite lives in its own scope, so it and the objects it owns are destroyed before
        // the next suite starts.
        tst_X11HotKey hotKey;
        status |= QTest::qExec(&hotKey, argc, argv);
    }
    {
        tst_X11Paste paste;
        status |= QTest::qExec(&paste, argc, argv);
    }
    return status;
}

#include "tst_X11Paste.moc"
