/*
 * Tests AutoPaster on a fake pasteboard, workspace and key synthesizer. It covers the content each
 * clip kind puts on the pasteboard, and the paste sequence of write, activate and delayed
 * keystroke. It also covers the guard against overlapping pastes, how the target application is
 * chosen, and the chord sent to terminals. It ends with the ClipboardKeeper, which re-owns
 * recorded copies when their owner quits. The Paste fixture chains deck, text builder, monitor,
 * paster and keeper in that order. It links the monitor to the paster's last pasted change count,
 * so the paster's own writes are not recorded as copies.
 */
#include "PasteSupport.h"
#include "TestSupport.h"
#include "capture/PasteboardMonitor.h"
#include "capture/TextPayloadBuilder.h"
#include "deck/DeckCacheManager.h"
#include "fake/FakeInput.h"
#include "fake/FakePasteboard.h"
#include "fake/FakeWorkspace.h"
#include "model/PayloadReader.h"
#include "paste/AutoPaster.h"
#include "paste/ClipboardKeeper.h"
#include "platform/PasteboardTypes.h"
#include "platform/TerminalApplications.h"
#include "storage/MemoryStoreContext.h"

#include <QBuffer>
#include <QImage>
#include <QtTest>

namespace {

// The editor is an ordinary target, and xterm gets the terminal chord in the tests below.
const RunningApplication editor{QStringLiteral("org.gnome.TextEditor"), QStringLiteral("Text Editor"), 42, 7};
const RunningApplication xterm{QStringLiteral("debian-xterm"), QStringLiteral("XTerm"), 44, 9};

QByteArray png(int width, int height)
{
    return filledPng(width, height, Qt::red);
}

// Expected key events for one paste: Ctrl+V, or Ctrl+Shift+V for a terminal, with keys pressed in
// order and released in reverse.
QList<SyntheticKey> chord(bool terminal)
{
    if (terminal) {
        return {{Qt::Key_Control, true}, {Qt::Key_Shift, true},  {Qt::Key_V, true},
                {Qt::Key_V, false},      {Qt::Key_Shift, false}, {Qt::Key_Control, false}};
    }
    return {{Qt::Key_Control, true}, {Qt::Key_V, true}, {Qt::Key_V, false}, {Qt::Key_Control, false}};
}

} // namespace

// The paster, the capture chain and the keeper on the in-memory platform.
struct Paste {
    // Each member is constructed from ones declared above it, so the field order below must not
    // change.
    Paste()
        : deck(*env.media, env.settings(), env.statistics())
        , builder(deck, *env.media)
        , monitor(pasteboard, workspace, env.settings(), builder)
        , paster(pasteboard, workspace, keys, payloads, env.statistics())
        , keeper(pasteboard, monitor, paster)
    {
        deck.configure(&store);
        // Before recording, the monitor asks for the change count of the paster's last write, so a
        // poll right after a paste skips it.
        monitor.setLastPastedChangeCount([this] { return paster.lastPastedChangeCount(); });
        paster.setPasteSound([this] { ++sounds; });
        paster.setHideApplication([this] { ++hides; });
        // The lambda reads previousApp at paste time, so tests can set it after construction.
        paster.setPreviousAppSource([this] { return previousApp; });
        // The editor is frontmost from the start, so copies made afterwards are attributed to it.
        workspace.switchTo(editor);
    }

    TestEnvironment env;
    FakePasteboard pasteboard;
    FakeWorkspace workspace;
    FakeKeySynthesizer keys;
    Payloads payloads;
    MemoryStoreContext store;
    DeckCacheManager deck;
    TextPayloadBuilder builder;
    PasteboardMonitor monitor;
    AutoPaster paster;
    ClipboardKeeper keeper;
    // Empty means no previous application is known.
    std::optional<RunningApplication> previousApp;
    int sounds = 0;
    int hides = 0;
};

class tst_AutoPaster : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void contentByKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("raw"); // "-" for none
        QTest::addColumn<bool>("plain");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("urls");

        // 600 characters, above the 500-character preview limit, so raw and preview differ.
        const QString long600 = QString(600, QLatin1Char('x'));
        const auto text = int(DeckItemKind::text);
        const auto url = int(DeckItemKind::url);
        const auto file = int(DeckItemKind::file);
        QTest::newRow("text") << text << long600.left(500) << long600 << false << long600 << QStringList{};
        // With plain set, a text clip pastes its preview rather than the full raw text.
        QTest::newRow("text plain is the preview")
            << text << long600.left(500) << long600 << true << long600.left(500) << QStringList{};
        QTest::newRow("code") << int(DeckItemKind::code) << "let x"
                              << "let x = 1" << false << "let x = 1" << QStringList{};
        QTest::newRow("color") << int(DeckItemKind::color) << "#FF0000"
                               << "#ff0000" << false << "#ff0000" << QStringList{};
        // "-" maps to no raw text, and with no payload either, the preview is pasted.
        QTest::newRow("text without raw or payload") << text << "only the preview"
                                                     << "-" << false << "only the preview" << QStringList{};
        QTest::newRow("link") << url << "example.com/a"
                              << "https://example.com/a" << false << "https://example.com/a"
                              << QStringList{"https://example.com/a"};
        // Plain on a link pastes the preview as both the text and the URL.
        QTest::newRow("link plain uses the preview")
            << url << "https://example.com/short"
            << "https://example.com/a?long=1" << true << "https://example.com/short"
            << QStringList{"https://example.com/short"};
        // Raw text that does not parse as a URL gives no URL entry, only text.
        QTest::newRow("link that is no URL") << url << "not a url"
                                             << "not a url" << false << "not a url" << QStringList{};
        // A file clip pastes its preview as text and its raw URL as a URL, plus a copied-files
        // entry at the head of data.
        QTest::newRow("file") << file << "report.pdf"
                              << "file:///home/u/report.pdf" << false << "report.pdf"
                              << QStringList{"file:///home/u/report.pdf"};
        // An unparsable raw URL leaves only the text and no copied-files entry.
        QTest::newRow("file with a broken URL") << file << "report.pdf"
                                                << "::" << true << "report.pdf" << QStringList{};
    }
    void contentByKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, preview);
        QFETCH(QString, raw);
        QFETCH(bool, plain);
        QFETCH(QString, text);
        QFETCH(QStringList, urls);
        Payloads payloads;
        const DeckItem item = clip(DeckItemKind(kind), preview,
                                   raw == QLatin1String("-") ? std::nullopt : std::optional<QString>(raw));
        const PasteboardContent content = AutoPaster::contentFor(item, plain, payloads);
        QCOMPARE(content.text, std::optional<QString>(text));
        QStringList written;
        for (const QUrl& u : content.urls) {
            written.append(u.toString());
        }
        QCOMPARE(written, urls);
        // The copied-files entry must lead the data exactly when a file clip carries a URL.
        const bool copiedFile = !content.data.isEmpty() &&
                                content.data.first().first == QLatin1String("x-special/gnome-copied-files");
        QCOMPARE(copiedFile, DeckItemKind(kind) == DeckItemKind::file && !urls.isEmpty());
    }

    void textFromPayloadFileAndImages()
    {
        Payloads payloads;
        // 100,000 bytes, far beyond the preview, must all come through from the payload file.
        payloads.files.insert(QStringLiteral("long.txt"), QByteArray(100'000, 'y'));
        payloads.files.insert(QStringLiteral("shot.png"), png(40, 30));
        payloads.files.insert(QStringLiteral("broken.png"), QByteArray("not an image"));

        const auto longText = AutoPaster::contentFor(
            clip(DeckItemKind::text, QStringLiteral("yyy"), std::nullopt, QStringLiteral("long.txt")), false,
            payloads);
        QCOMPARE(longText.text->size(), 100'000);

        const auto image = AutoPaster::contentFor(
            clip(DeckItemKind::image, ImagePayloadBuilderPreview(), std::nullopt, QStringLiteral("shot.png")),
            true, payloads);
        // Image clips put no text on the pasteboard, even with plain set.
        QVERIFY(!image.text);
        // The kept PNG at once; the TIFF is made in the background and handed over when asked for.
        QCOMPARE(image.data,
                 (QList<QPair<QString, QByteArray>>{{PasteboardType::png, payloads.files["shot.png"]}}));
        // Each deferred entry pairs a type with a future, and result() waits for its background
        // conversion to finish.
        QCOMPARE(image.deferred.size(), 1);
        QCOMPARE(image.deferred.at(0).first, PasteboardType::tiff);
        QCOMPARE(QImage::fromData(image.deferred.at(0).second.result(), "TIFF").size(), QSize(40, 30));

        // A JPEG goes out as it is, with PNG and TIFF made from it.
        QImage photo(40, 30, QImage::Format_RGB32);
        photo.fill(Qt::darkGreen);
        QByteArray jpeg;
        QBuffer jpegBuffer(&jpeg);
        jpegBuffer.open(QIODevice::WriteOnly);
        photo.save(&jpegBuffer, "JPEG");
        // The bytes are JPEG under a .png name; the output type follows the content, not the
        // filename.
        payloads.files.insert(QStringLiteral("photo.png"), jpeg);
        const auto fromJpeg = AutoPaster::contentFor(clip(DeckItemKind::image, ImagePayloadBuilderPreview(),
                                                          std::nullopt, QStringLiteral("photo.png")),
                                                     false, payloads);
        QCOMPARE(fromJpeg.data, (QList<QPair<QString, QByteArray>>{{PasteboardType::jpeg, jpeg}}));
        // Two conversions are deferred here; the second is PNG, decoded to confirm its size.
        QCOMPARE(fromJpeg.deferred.size(), 2);
        QCOMPARE(fromJpeg.deferred.at(1).first, PasteboardType::png);
        QCOMPARE(QImage::fromData(fromJpeg.deferred.at(1).second.result(), "PNG").size(), QSize(40, 30));

        // No payload name, a missing file and undecodable bytes all produce entirely empty
        // content.
        for (const auto& name : {std::optional<QString>(), std::optional<QString>(QStringLiteral("gone.png")),
                                 std::optional<QString>(QStringLiteral("broken.png"))}) {
            const auto nothing = AutoPaster::contentFor(
                clip(DeckItemKind::image, ImagePayloadBuilderPreview(), std::nullopt, name), false, payloads);
            QVERIFY(!nothing.text && nothing.urls.isEmpty() && nothing.data.isEmpty() &&
                    nothing.deferred.isEmpty());
        }
    }

    void pasteWritesActivatesAndTypesAfterDelay()
    {
        Paste p;
        // The write, the count, the sound and the activation all happen within pasteItem itself.
        p.paster.pasteItem(clip(DeckItemKind::text, QStringLiteral("hello"), QStringLiteral("hello world")),
                           false, editor);
        QCOMPARE(p.pasteboard.string(PasteboardType::string), QStringLiteral("hello world"));
        QCOMPARE(p.paster.lastPastedChangeCount(), p.pasteboard.changeCount());
        QCOMPARE(p.env.statistics().totalPastesCount(), qint64(1));
        QCOMPARE(p.sounds, 1);
        QCOMPARE(p.workspace.activations, QList<RunningApplication>{editor});
        QCOMPARE(p.hides, 0);
        QVERIFY(p.keys.posted.isEmpty()); // the keystroke waits for the target to take the focus
        // QTRY_COMPARE spins the event loop until the delayed keystroke arrives.
        QTRY_COMPARE(p.keys.posted.size(), 1);
        QCOMPARE(p.keys.posted.first(), chord(false));
        // Successive key events are spaced 15 ms apart.
        QCOMPARE(p.keys.intervals.first(), std::chrono::milliseconds(15));

        // Our own write is not a copy.
        p.monitor.poll();
        QVERIFY(p.deck.items().empty());
    }

    void secondRequestWithinGuardIsIgnored()
    {
        Paste p;
        // The first paste starts the guard; 100 ms later it is still running.
        p.paster.pasteCustomString(QStringLiteral("first"), editor);
        QTest::qWait(100);
        p.paster.pasteItem(clip(DeckItemKind::text, QStringLiteral("second"), QStringLiteral("second")),
                           false, editor);
        p.paster.pasteCustomString(QStringLiteral("third"), editor);
        // Both later requests were dropped without touching the pasteboard or the paste count.
        QCOMPARE(p.pasteboard.string(PasteboardType::string), QStringLiteral("first"));
        QCOMPARE(p.env.statistics().totalPastesCount(), qint64(1));
        // Once isPasting clears after the keystroke, the next request goes through.
        QTRY_VERIFY(!p.paster.isPasting());
        QCOMPARE(p.keys.posted.size(), 1);
        p.paster.pasteCustomString(QStringLiteral("later"), editor);
        QCOMPARE(p.pasteboard.string(PasteboardType::string), QStringLiteral("later"));
        QCOMPARE(p.env.statistics().totalPastesCount(), qint64(2));
    }

    void targetChoice_data()
    {
        QTest::addColumn<bool>("passTarget");
        QTest::addColumn<int>("remembered"); // 0 none, 1 editor, 2 ourselves, 3 terminated editor
        QTest::addColumn<bool>("activates");
        QTest::newRow("given target") << true << 0 << true;
        QTest::newRow("previous application") << false << 1 << true;
        QTest::newRow("no target at all") << false << 0 << false;
        QTest::newRow("target is varnok") << false << 2 << false;
        QTest::newRow("target has quit") << false << 3 << false;
    }
    void targetChoice()
    {
        QFETCH(bool, passTarget);
        QFETCH(int, remembered);
        QFETCH(bool, activates);
        Paste p;
        // Cases 1 and 3 remember the editor, and case 3 also marks its process as terminated.
        if (remembered == 1 || remembered == 3) {
            p.previousApp = editor;
        } else if (remembered == 2) {
            // Case 2 remembers the workspace's current application, the row in which the target is
            // varnok.
            p.previousApp = p.workspace.currentApplication();
        }
        if (remembered == 3) {
            p.workspace.terminated.insert(editor.processIdentifier);
        }
        p.paster.pasteCustomString(QStringLiteral("x"), passTarget ? std::optional(editor) : std::nullopt);
        // A given target, or a remembered one that is still running and is not varnok, is
        // activated. Otherwise the hide hook runs instead.
        QCOMPARE(p.workspace.activations.size(), activates ? 1 : 0);
        QCOMPARE(p.hides, activates ? 0 : 1);
        QTRY_COMPARE(p.keys.posted.size(), 1); // the keystroke follows either way
    }

    // Where varnok may not type, a paste of a clip or a text leaves it on the clipboard as ours (not
    // recorded again), counts it, sounds, moves no focus, types nothing, and tells the user a moment later.
    void pasteWhereVarnokMayNotTypeLeavesItOnTheClipboard()
    {
        Paste p;
        bool allowed = false;
        int notices = 0;
        // Both hooks are read at paste time, so flipping allowed later takes effect at once.
        p.paster.setTypingAllowed([&] { return allowed; });
        p.paster.setCannotTypeNotice([&] { ++notices; });
        const auto item =
            std::make_shared<DeckItem>(DeckItem::Attributes{.id = QUuid::createUuid(),
                                                            .previewText = QStringLiteral("a clip"),
                                                            .rawText = QStringLiteral("a clip")});
        const qint64 pastes = p.env.statistics().totalPastesCount();
        // Both pastes go to xterm with typing refused; the text overwrites the clip on the
        // pasteboard.
        p.paster.pasteItem(*item, false, xterm);
        p.paster.pasteCustomString(QStringLiteral("a text"), xterm);
        QCOMPARE(p.pasteboard.string(PasteboardType::string), QStringLiteral("a text"));
        // The change count is recorded, so the monitor does not take the paste as a new copy.
        QCOMPARE(p.paster.lastPastedChangeCount(), p.pasteboard.changeCount());
        QCOMPARE(p.env.statistics().totalPastesCount(), pastes + 2);
        QCOMPARE(p.sounds, 2);
        // Each notice arrives after a delay, hence the polling compare.
        QTRY_COMPARE(notices, 2);
        QCOMPARE(p.workspace.activations.size(), 0);
        QCOMPARE(p.hides, 0);
        // Waiting past keystrokeDelay plus a margin shows that no keystroke was merely late.
        QTest::qWait(int(AutoPaster::keystrokeDelay.count()) + 50);
        QVERIFY(p.keys.posted.isEmpty());

        allowed = true;
        // With typing allowed, the clip is typed into the editor and no new notice appears.
        p.paster.pasteItem(*item, false, editor);
        QTRY_COMPARE(p.keys.posted.size(), 1);
        QCOMPARE(notices, 2);
        QCOMPARE(p.pasteboard.string(PasteboardType::string), QStringLiteral("a clip"));
    }

    void terminalsGetTheirChord()
    {
        Paste p;
        p.paster.pasteCustomString(QStringLiteral("ls -la"), xterm);
        QTRY_COMPARE(p.keys.posted.size(), 1);
        QCOMPARE(p.keys.posted.first(), chord(true));
        // Each identifier, whether a bundle id or an application name, must be recognised as a
        // terminal.
        for (const char* id : {"org.gnome.Terminal", "org.kde.konsole", "xfce4-terminal",
                               "com.gexperts.Tilix", "terminator", "kitty", "Alacritty", "XTerm"}) {
            QVERIFY2(TerminalApplications::contains(QString::fromLatin1(id)), id);
        }
        QVERIFY(!TerminalApplications::contains(QStringLiteral("org.gnome.TextEditor")));
    }

    void keeperTakesOverRecordedCopyWhenOwnerQuits()
    {
        Paste p;
        // copyText puts text on the clipboard under another owner, and the poll records it.
        p.pasteboard.copyText(QStringLiteral("from a closing terminal"));
        p.monitor.poll();
        QCOMPARE(p.deck.items().size(), std::size_t(1));

        // After the owner quits, the keeper rewrites the recorded text so it stays available. The
        // next poll does not record it a second time.
        p.pasteboard.ownerQuits();
        QCOMPARE(p.pasteboard.string(PasteboardType::string), QStringLiteral("from a closing terminal"));
        p.monitor.poll();
        QCOMPARE(p.deck.items().size(), std::size_t(1));

        // A copy that quits before the monitor's next poll is still recorded once, and kept.
        p.pasteboard.copyText(QStringLiteral("short-lived"));
        p.pasteboard.ownerQuits();
        p.monitor.poll();
        QCOMPARE(p.deck.items().size(), std::size_t(2));
        // The newest clip is at the front of items().
        QCOMPARE(p.deck.items().front()->previewText(), QStringLiteral("short-lived"));
        QCOMPARE(p.pasteboard.string(PasteboardType::string), QStringLiteral("short-lived"));
    }

    void keeperLetsUnrecordedContentGo()
    {
        Paste p;
        PasteboardSnapshot secret =
            PasteboardSnapshot::fromContent(PasteboardContent{QStringLiteral("hunter2"), {}, {}});
        // Marking the snapshot concealed keeps it out of the deck, so the keeper lets it vanish
        // when the owner quits.
        secret.types.append(PasteboardType::concealed);
        p.pasteboard.copy(secret);
        p.pasteboard.ownerQuits();
        QVERIFY(p.pasteboard.types().isEmpty());

        // Copies from an ignored application are likewise never recorded, and the keeper drops
        // them on quit.
        p.env.settings().setIgnoredAppBundleIDs(QSet<QString>{editor.bundleIdentifier});
        p.pasteboard.copyText(QStringLiteral("from an ignored application"));
        p.pasteboard.ownerQuits();
        QVERIFY(p.pasteboard.types().isEmpty());
        QVERIFY(p.deck.items().empty());
    }

private:
    // The preview text given to every image clip in these tests.
    static QString ImagePayloadBuilderPreview() { return QStringLiteral("Screenshot / Image"); }
};

QTEST_MAIN(tst_AutoPaster)
#include "tst_AutoPaster.moc"
