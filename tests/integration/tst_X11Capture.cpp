/*
 * Drives a real X server with outside clients (xclip, xterm, xdotool, setxkbmap and a helper that
 * owns the clipboard) and checks what the X11 capture chain makes of their copies. initTestCase
 * builds one shared chain. X11Pasteboard reads the clipboard, PasteboardMonitor watches it and
 * credits whatever X11Workspace reports in front, and the text builder (or the image builder,
 * through the file and image routes) turns each read into an item in the DeckCacheManager. QtTest
 * runs the slots in declaration order and they share this deck, so most of them count against a
 * `before` size rather than absolute sizes. The first slot relies on monitoring not having started
 * yet.
 */
#include "TestSupport.h"
#include "capture/ImagePayloadBuilder.h"
#include "capture/PasteboardMonitor.h"
#include "capture/TextPayloadBuilder.h"
#include "deck/DeckCacheManager.h"
#include "model/ContentHash.h"
#include "platform/PasteboardTypes.h"
#include "platform/x11/X11KeyboardLayout.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11SelectionText.h"
#include "platform/x11/X11Workspace.h"
#include "storage/MemoryStoreContext.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryFile>
#include <QWindow>
#include <QtTest>

#include <memory>

// Copies made by real clients on a real X server, captured by the real backend.
class tst_X11Capture : public QObject {
    Q_OBJECT

    struct Xterm {
        // The terminal process, kept alive by `sleep 600` and killed in cleanupTestCase.
        std::unique_ptr<QProcess> process;
        // X window id as printed by xdotool, first match only; it is empty when no window
        // appeared, which activate rejects.
        QString window;
    };

    std::unique_ptr<TestEnvironment> m_env;
    std::unique_ptr<X11Pasteboard> m_pasteboard;
    std::unique_ptr<X11Workspace> m_workspace;
    std::unique_ptr<MemoryStoreContext> m_store;
    std::unique_ptr<DeckCacheManager> m_deck;
    std::unique_ptr<TextPayloadBuilder> m_builder;
    std::unique_ptr<ImagePayloadBuilder> m_images;
    std::unique_ptr<PasteboardMonitor> m_monitor;
    // A client that owns a selection must stay alive or its copy goes with it; each one started
    // here is kept until cleanupTestCase kills and reaps it.
    std::vector<std::unique_ptr<QProcess>> m_clients;
    // Started with class XTerm, which the workspace reports as bundle id debian-xterm and name
    // XTerm; most copies are credited to it.
    Xterm m_xterm;
    Xterm m_other;

    // Blocks until the command exits or 10 s pass and returns its trimmed standard output. The
    // event loop does not run meanwhile, so use it only for commands that never read a selection
    // this process owns.
    static QString run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(10000);
        return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    }

    // xdotool search --sync blocks until a window of the class exists, so the id is known before
    // the function returns; when several windows match, only the first line is kept.
    Xterm startXterm(const QString& windowClass)
    {
        Xterm x;
        x.process = std::make_unique<QProcess>();
        x.process->start(QStringLiteral("xterm"),
                         {QStringLiteral("-class"), windowClass, QStringLiteral("-e"),
                          QStringLiteral("sleep"), QStringLiteral("600")});
        x.window = run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"),
                                                   QStringLiteral("--class"), windowClass})
                       .section(u'\n', 0, 0);
        return x;
    }

    // Asks for the window with xdotool up to 10 times, each followed by a wait of up to 1 s, then
    // fails naming what the workspace reports in front instead of bundleID.
    void activate(const Xterm& x, const QString& bundleID)
    {
        QVERIFY2(!x.window.isEmpty(), "the xterm window did not appear");
        // Checked afresh on each call, because frontmostApplication follows the window manager's
        // current state.
        const auto isFront = [&] {
            return m_workspace->frontmostApplication() &&
                   m_workspace->frontmostApplication()->bundleIdentifier == bundleID;
        };
        // A window that has just been mapped may not take the focus at the first request.
        for (int attempt = 0; attempt < 10 && !isFront(); ++attempt) {
            run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), x.window});
            if (QTest::qWaitFor(isFront, 1000)) {
                break;
            }
        }
        const auto front = m_workspace->frontmostApplication();
        QVERIFY2(isFront(), qPrintable(QStringLiteral("front is %1 (%2), window %3; wanted %4 in window %5")
                                           .arg(front ? front->bundleIdentifier : QStringLiteral("nothing"),
                                                front ? front->localizedName : QString())
                                           .arg(front ? front->windowId : 0)
                                           .arg(bundleID, x.window)));
    }

    // Copies with a real client and waits until the pasteboard has read the change.
    void copyWith(const QStringList& command, const QByteArray& input = {})
    {
        // Taken before the client starts, so a change it makes can never be counted as already
        // seen.
        const qint64 before = m_pasteboard->changeCount();
        auto p = std::make_unique<QProcess>();
        p->start(command.first(), command.mid(1));
        QVERIFY(p->waitForStarted());
        // The client reads its content from standard input; closing the channel ends that input so
        // it can take ownership.
        p->write(input);
        p->closeWriteChannel();
        m_clients.push_back(std::move(p));
        // Returns only after the change is seen and its read has finished, so callers see settled
        // pasteboard state; 15 s leaves room for payloads such as the 60 MiB one in badInput.
        QTRY_VERIFY_WITH_TIMEOUT(m_pasteboard->changeCount() > before && !m_pasteboard->isReading(), 15000);
    }
    // -quiet keeps xclip in the foreground serving requests; with an empty target xclip chooses
    // its own default type.
    void xclip(const QByteArray& text, const QString& target = {})
    {
        QStringList command{QStringLiteral("xclip"), QStringLiteral("-quiet"), QStringLiteral("-selection"),
                            QStringLiteral("clipboard")};
        if (!target.isEmpty()) {
            command << QStringLiteral("-t") << target;
        }
        copyWith(command, text);
    }
    // The temporary file is parented to the test object and so lives, with its path, until that
    // object is destroyed. flush is needed because the file stays open while another process reads
    // it.
    QString file(const QByteArray& content)
    {
        auto f = new QTemporaryFile(this);
        f->open();
        f->write(content);
        f->flush();
        return f->fileName();
    }
    // The owner helper; returns once it owns the clipboard.
    QProcess* owner(const QStringList& args)
    {
        // args are TYPE=path offers, read from files, plus flags such as --primary, --hang and
        // --vanish-after-targets. The helper writes to stdout once it owns the selection, and
        // waitForReadyRead returns on that or after 5 s without any check.
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral(VARNOK_TEST_OWNER), args);
        p->waitForReadyRead(5000);
        m_clients.push_back(std::move(p));
        return m_clients.back().get();
    }
    // Lets the monitor look a few times.
    void settle() { QTest::qWait(3 * PasteboardMonitor::pollIntervalMs); }
    // The deck lists the newest item first (quickCopiesEachBecomeAClip checks that order), so this
    // is the latest capture, or nullptr on an empty deck.
    DeckItemPtr front() const { return m_deck->items().isEmpty() ? nullptr : m_deck->items().first(); }

private Q_SLOTS:
    void initTestCase()
    {
        m_env = std::make_unique<TestEnvironment>();
        Clock::setShared(nullptr); // real time here
        m_pasteboard = std::make_unique<X11Pasteboard>(
            X11ClipboardReader::Limits{std::chrono::milliseconds(1000), std::chrono::milliseconds(4000)});
        m_workspace = std::make_unique<X11Workspace>();
        m_store = std::make_unique<MemoryStoreContext>();
        m_deck = std::make_unique<DeckCacheManager>(*m_env->media, m_env->settings(), m_env->statistics());
        m_deck->configure(m_store.get());
        m_builder = std::make_unique<TextPayloadBuilder>(*m_deck, *m_env->media);
        m_monitor =
            std::make_unique<PasteboardMonitor>(*m_pasteboard, *m_workspace, m_env->settings(), *m_builder);
        m_images = std::make_unique<ImagePayloadBuilder>(*m_deck, *m_env->media);
        // File and image offers go to the image builder; text goes to the TextPayloadBuilder
        // handed to the monitor.
        m_monitor->setFileRoute(
            [this](Pasteboard& p, const CaptureSource& s) { m_images->processFilePayload(p, s); });
        m_monitor->setImageRoute(
            [this](Pasteboard& p, const CaptureSource& s) { m_images->processImagePayload(p, s); });

        // A second terminal with its own class gives slots somewhere to move the focus away from
        // the credited one.
        m_xterm = startXterm(QStringLiteral("XTerm"));
        m_other = startXterm(QStringLiteral("OtherTerm"));
        // Both have taken the focus once, so neither takes it later by surprise.
        activate(m_other, QStringLiteral("OtherTerm"));
        activate(m_xterm, QStringLiteral("debian-xterm"));
        // value_or yields an empty name when nothing is in front, so the compare fails instead of
        // dereferencing an empty optional.
        QCOMPARE(m_workspace->frontmostApplication().value_or(RunningApplication{}).localizedName,
                 QStringLiteral("XTerm"));
    }

    void cleanupTestCase()
    {
        // Killing every owner keeps none of them serving the clipboard after the run.
        for (auto& client : m_clients) {
            client->kill();
            client->waitForFinished();
        }
        m_clients.clear();
        for (Xterm* x : {&m_xterm, &m_other}) {
            if (x->process) {
                x->process->kill();
                x->process->waitForFinished();
            }
        }
    }

    void contentBeforeMonitoringIsNotCaptured()
    {
        // This copy is made while monitoring is off, and it stays on the clipboard when monitoring
        // starts; the empty deck shows it is taken as existing content, not as a new copy.
        xclip("copied before start");
        m_monitor->startMonitoring();
        settle();
        QVERIFY(m_deck->items().isEmpty());
    }

    void copiesBecomeClips_data()
    {
        // Rows give the bytes copied, the kind's raw value, the preview and the subtitle. The
        // sentence is 38 characters, the JSON 35.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("sentence") << QByteArray("Clipboards remember what hands forget.") << "text"
                                  << "Clipboards remember what hands forget."
                                  << "38 chars";
        // Shows trimming and upper-casing: "  #0a84ff \n" previews as "#0A84FF".
        QTest::newRow("colour") << QByteArray("  #0a84ff \n") << "color"
                                << "#0A84FF"
                                << "HEX Color";
        QTest::newRow("link") << QByteArray("https://example.org/x") << "url"
                              << "https://example.org/x"
                              << "URL";
        QTest::newRow("json") << QByteArray("{\"name\": \"varnok\", \"clips\": [1, 2]}") << "code"
                              << "{\"name\": \"varnok\", \"clips\": [1, 2]}"
                              << "35 chars";
        // An empty copy still becomes a text clip, with "0 chars".
        QTest::newRow("empty") << QByteArray() << "text"
                               << ""
                               << "0 chars";
    }
    void copiesBecomeClips()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, kind);
        QFETCH(QString, preview);
        QFETCH(QString, subtitle);
        // Each row adds one clip on top of what earlier rows and slots left.
        const qsizetype before = m_deck->items().size();
        xclip(text);
        QTRY_COMPARE(m_deck->items().size(), before + 1);
        settle();
        // The first compare waits for the clip. Checking again after settle catches a later poll
        // adding a duplicate of the same copy.
        QCOMPARE(m_deck->items().size(), before + 1); // exactly one clip per copy
        const DeckItemPtr clip = front();
        QCOMPARE(DeckItemKinds::rawValue(clip->kind()), kind);
        // The hash covers the bytes as copied, so the colour row hashes "  #0a84ff \n" and not its
        // trimmed preview.
        QCOMPARE(clip->contentHash(), ContentHash::sha256Data(text));
        QCOMPARE(clip->previewText(), preview);
        QCOMPARE(clip->metadataSubtitle(), subtitle);
        // Credited to the terminal because initTestCase left it in front.
        QCOMPARE(clip->sourceAppBundleID(), QStringLiteral("debian-xterm"));
        QCOMPARE(clip->sourceAppName(), QStringLiteral("XTerm"));
        QCOMPARE(clip->headerTintHex(), QStringLiteral("#4A5568")); // a terminal's colour
    }

    // Copies in quick succession, each replacing the last owner: every one becomes a clip, in order, as
    // soon as it is read. Nothing here waits for a read before the next copy.
    void quickCopiesEachBecomeAClip()
    {
        // The rest of the slot depends on the pasteboard announcing changes.
        QVERIFY(m_pasteboard->announcesChanges());
        const qsizetype before = m_deck->items().size();
        QStringList copied;
        for (int i = 0; i < 12; ++i) {
            copied.append(QStringLiteral("quick copy %1").arg(i));
            auto p = std::make_unique<QProcess>();
            p->start(QStringLiteral("xclip"),
                     {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
            QVERIFY(p->waitForStarted());
            p->write(copied.last().toUtf8());
            p->closeWriteChannel();
            m_clients.push_back(std::move(p));
            // 100 ms between starts with no wait for any read, so owners replace each other while
            // earlier reads may still be running.
            QTest::qWait(100);
        }
        QTRY_COMPARE(m_deck->items().size(), before + copied.size());
        QStringList newestFirst;
        // Takes the newest copied.size() items and prepends each one, which turns newest-first
        // into copy order. With 12 copies, items[0] is "quick copy 11" and ends up last.
        for (qsizetype i = 0; i < copied.size(); ++i) {
            newestFirst.prepend(m_deck->items().at(i)->previewText());
        }
        QCOMPARE(newestFirst, copied);
    }

    void ignoredApplicationIsNeverRecorded()
    {
        // While debian-xterm is ignored and in front, its copy must not be recorded.
        m_env->settings().setIgnoredAppBundleIDs({QStringLiteral("debian-xterm")});
        const qsizetype before = m_deck->items().size();
        xclip("copied in an ignored application");
        settle();
        // Moving the focus to the other terminal before counting also catches a capture held back
        // until the ignored application leaves the front.
        activate(m_other, QStringLiteral("OtherTerm"));
        settle();
        QCOMPARE(m_deck->items().size(), before);
        // Puts settings and focus back, since later slots expect the terminal in front and nothing
        // ignored.
        m_env->settings().setIgnoredAppBundleIDs({});
        activate(m_xterm, QStringLiteral("debian-xterm"));
    }

    // Owners that offer text in other ways than UTF8_STRING, or text beside a picture we cannot read.
    void textOffersOfEveryKind_data()
    {
        // targets are the types the owner offers, payload the bytes for each text type, and text
        // the expected preview.
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("text");
        // Each row copies other words: a copy of the same text only moves its clip.
        const auto words = [](int row) { return QStringLiteral("Grüße aus dem Büro %1").arg(row); };
        // The byte-order mark followed by the string's UTF-16 code units in host byte order, two
        // bytes each.
        QByteArray utf16 = QByteArray("\xff\xfe");
        utf16 += QByteArray(reinterpret_cast<const char*>(words(3).utf16()), words(3).size() * 2);
        // text/x-moz-url holds the link and a title on separate lines in UTF-16; only the first
        // line is expected as the clip's text.
        const QString link = QStringLiteral("https://example.org/ß\nExample page");
        const QByteArray mozUrl(reinterpret_cast<const char*>(link.utf16()), link.size() * 2);
        QTest::newRow("office suite: EMF picture beside the text")
            << QStringList{QStringLiteral("image/x-emf"), QStringLiteral("UTF8_STRING")} << words(1).toUtf8()
            << words(1);
        QTest::newRow("upper-case charset")
            << QStringList{QStringLiteral("text/plain;charset=UTF-8")} << words(2).toUtf8() << words(2);
        QTest::newRow("UTF-16 with a byte-order mark")
            << QStringList{QStringLiteral("text/plain;charset=utf-16")} << utf16 << words(3);
        QTest::newRow("a link as Firefox offers it") << QStringList{QStringLiteral("text/x-moz-url")}
                                                     << mozUrl << QStringLiteral("https://example.org/ß");
    }
    void textOffersOfEveryKind()
    {
        QFETCH(QStringList, targets);
        QFETCH(QByteArray, payload);
        QFETCH(QString, text);
        const qsizetype before = m_deck->items().size();
        QStringList args;
        // Each target becomes a TYPE=path argument. Image targets get a few bytes that are no
        // readable picture, so the text offered beside them has to be the one taken.
        for (const QString& target : std::as_const(targets)) {
            args << target + u'=' +
                        file(target.startsWith(QLatin1String("image/")) ? QByteArray("\x01\0\0\0EMF")
                                                                        : payload);
        }
        owner(args);
        // Exactly one clip per row, because each row copies different words.
        QTRY_COMPARE(m_deck->items().size(), before + 1);
        QCOMPARE(front()->previewText(), text);
    }

    void passwordManagerContentIsNeverRead()
    {
        const qsizetype before = m_deck->items().size();
        // Both values of the hint must make the offer concealed.
        for (const QByteArray& hint : {QByteArray("secret"), QByteArray("1")}) {
            const qint64 count = m_pasteboard->changeCount();
            owner({QStringLiteral("UTF8_STRING=") + file("hunter2"),
                   QStringLiteral("x-kde-passwordManagerHint=") + file(hint)});
            // Waiting for the read to end lets the type and string checks see this owner's offer.
            QTRY_VERIFY(m_pasteboard->changeCount() > count && !m_pasteboard->isReading());
            QVERIFY(m_pasteboard->types().contains(PasteboardType::concealed));
            // Only the concealed type is reported; the UTF8_STRING data itself is never fetched.
            QVERIFY(!m_pasteboard->string(PasteboardType::string)); // the secret never reached us
            settle();
        }
        // Neither concealed offer left a clip.
        QCOMPARE(m_deck->items().size(), before);
    }

    void klipperReassertionIsNotACopy()
    {
        const qint64 count = m_pasteboard->changeCount();
        // A read finishing is the signal here, since the change count is expected not to move.
        QSignalSpy reads(m_pasteboard.get(), &X11Pasteboard::readFinished);
        owner({QStringLiteral("UTF8_STRING=") + file("old content"),
               QStringLiteral("application/x-kde-onlyReplaceEmpty=") + file("1")});
        // The read happens, yet the change count stays, so an owner flagged only-replace-empty is
        // not taken for a new copy.
        QTRY_COMPARE(reads.count(), 1);
        QCOMPARE(m_pasteboard->changeCount(), count);
    }

    void ownWriteCountsOnce()
    {
        const qint64 count = m_pasteboard->changeCount();
        // The count goes up at once, inside write, and must not go up again when the resulting
        // ownership change is noticed.
        m_pasteboard->write(PasteboardContent{QStringLiteral("written by us"), {}, {}});
        QCOMPARE(m_pasteboard->changeCount(), count + 1);
        QCOMPARE(m_pasteboard->string(PasteboardType::string), QStringLiteral("written by us"));
        // One second for any late ownership notice to arrive and be ignored.
        QTest::qWait(1000);
        QCOMPARE(m_pasteboard->changeCount(), count + 1);
        // Other applications read it from us, so the event loop must keep running meanwhile.
        QProcess reader;
        // An outside reader proves the written text is served to other clients.
        reader.start(QStringLiteral("xclip"),
                     {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
        // QTRY spins the event loop, which lets this process answer xclip's request; a blocking
        // wait here would leave xclip unanswered.
        QTRY_COMPARE(reader.state(), QProcess::NotRunning);
        QCOMPARE(reader.readAllStandardOutput(), QByteArray("written by us"));
        settle();
    }

    void badInput()
    {
        const qsizetype before = m_deck->items().size();

        // 60 MiB of text arrives in pieces and is dropped at the cap.
        copyWith({QStringLiteral("xclip"), QStringLiteral("-quiet"), QStringLiteral("-selection"),
                  QStringLiteral("clipboard"), file(QByteArray(60 * 1024 * 1024, 'x'))});
        settle();
        QCOMPARE(m_deck->items().size(), before);

        // Bytes that are not UTF-8 still make a clip.
        xclip(QByteArray("caf\xe9 \xff\xfe bytes"));
        QTRY_COMPARE(m_deck->items().size(), before + 1);
        QVERIFY(front()->previewText().contains(QChar::ReplacementCharacter));

        // A URI list of garbage is no file and no text.
        xclip(QByteArray("\x01\x02 not a uri\n%%%\nfile://\n"), QStringLiteral("text/uri-list"));
        settle();
        QCOMPARE(m_deck->items().size(), before + 1);
    }

    void images()
    {
        // A screenshot-sized picture with enough detail to weigh what a real one does.
        QImage shot(3840, 2160, QImage::Format_RGB32);
        for (int y = 0; y < shot.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(shot.scanLine(y));
            for (int x = 0; x < shot.width(); ++x) {
                // Each channel mixes x and y differently, so neighbouring pixels differ and the
                // PNG stays large.
                line[x] = qRgb((x * 7 + y) & 0xff, (y * 3 + (x >> 4)) & 0xff, ((x ^ y) * 5) & 0xff);
            }
        }
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(shot.save(&buffer, "PNG"));
        const qsizetype before = m_deck->items().size();
        xclip(png, QStringLiteral("image/png"));
        // 15 s leaves room to store a 3840×2160 picture and build its thumbnail.
        QTRY_COMPARE_WITH_TIMEOUT(m_deck->items().size(), before + 1, 15000);
        DeckItemPtr clip = front();
        QCOMPARE(clip->kind(), DeckItemKind::image);
        // The stored payload is the offered PNG byte for byte.
        QCOMPARE(m_env->media->loadFile(*clip->payloadFilename()), png);
        // Size in MiB with one decimal: 5,400,000 bytes gives 5.149…, shown as "5.1 MB".
        QCOMPARE(clip->metadataSubtitle(),
                 QStringLiteral("3840×2160 • %1 MB").arg(double(png.size()) / 1048576.0, 0, 'f', 1));
        const QSize thumb = QImageReader(m_env->media->fileURL(*clip->thumbnailFilename())).size();
        // Longest side 360; for this landscape shot that is the width.
        QCOMPARE(std::max(thumb.width(), thumb.height()), 360);
        QCOMPARE(QImageReader(m_env->media->fileURL(*clip->thumbnailFilename())).format(),
                 QByteArray("jpeg"));

        // Offered only as TIFF: kept as PNG.
        QByteArray tiff;
        QBuffer tiffBuffer(&tiff);
        tiffBuffer.open(QIODevice::WriteOnly);
        // A 300×200 crop keeps the TIFF small.
        QVERIFY(shot.copy(0, 0, 300, 200).save(&tiffBuffer, "TIFF"));
        xclip(tiff, QStringLiteral("image/tiff"));
        QTRY_COMPARE_WITH_TIMEOUT(m_deck->items().size(), before + 2, 15000);
        clip = front();
        // TIFF input is stored converted, so the payload starts with the PNG signature.
        QVERIFY(m_env->media->loadFile(*clip->payloadFilename())->startsWith("\x89PNG"));
        QVERIFY(clip->metadataSubtitle().startsWith(QStringLiteral("300×200 • ")));
    }

    void files()
    {
        const QString first = file("first");
        const QString second = file("second");
        // A URI list with CRLF line ends naming two files.
        const QByteArray list = QUrl::fromLocalFile(first).toEncoded() + "\r\n" +
                                QUrl::fromLocalFile(second).toEncoded() + "\r\n";
        const qsizetype before = m_deck->items().size();
        xclip(list, QStringLiteral("text/uri-list"));
        QTRY_COMPARE(m_deck->items().size(), before + 1);
        QCOMPARE(front()->kind(), DeckItemKind::file);
        QCOMPARE(front()->previewText(), QFileInfo(first).fileName());
        // The clip is hashed with ContentHash::sha256 applied to the first path.
        QCOMPARE(front()->contentHash(), ContentHash::sha256(first));
        // A copy in between, so the repeated file has to move back to the front.
        xclip("something else");
        QTRY_COMPARE(m_deck->items().size(), before + 2);
        // The same file again: one clip, back in front.
        xclip(QUrl::fromLocalFile(first).toEncoded() + "\n", QStringLiteral("text/uri-list"));
        QTRY_COMPARE(front()->previewText(), QFileInfo(first).fileName());
        QCOMPARE(m_deck->items().size(), before + 2);
    }

    // The primary selection (the middle button's paste) is read with a deadline, away from the caller's
    // other work: an owner that never answers costs no more than the deadline.
    void primarySelection()
    {
        // Nothing owns the primary selection yet, so the read yields nothing within 300 ms.
        QVERIFY(!X11SelectionText::read(std::chrono::milliseconds(300)));
        auto selection = std::make_unique<QProcess>();
        selection->start(QStringLiteral("xclip"),
                         {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("primary")});
        QVERIFY(selection->waitForStarted());
        selection->write("selected words ✓");
        selection->closeWriteChannel();
        m_clients.push_back(std::move(selection));
        // QTRY because xclip may not own the primary selection yet when the first read runs.
        QTRY_COMPARE(X11SelectionText::read(std::chrono::seconds(2)), QStringLiteral("selected words ✓"));
        // An owner that never answers: the read gives up at its 300 ms deadline and yields
        // nothing.
        owner({QStringLiteral("--primary"), QStringLiteral("--hang"),
               QStringLiteral("UTF8_STRING=") + file("never sent")});
        QVERIFY(!X11SelectionText::read(std::chrono::milliseconds(300)));
        // Offered only as STRING: the read yields nothing, even with 2 s to wait.
        owner({QStringLiteral("--primary"), QStringLiteral("STRING=") + file("no text of ours")});
        QVERIFY(!X11SelectionText::read(std::chrono::seconds(2)));
    }

    void misbehavingOwners()
    {
        const qsizetype before = m_deck->items().size();
        QSignalSpy reads(m_pasteboard.get(), &X11Pasteboard::readFinished);

        // An owner that never answers: the read gives up, and the main thread goes on meanwhile.
        owner({QStringLiteral("--hang"), QStringLiteral("UTF8_STRING=") + file("never sent")});
        QTRY_VERIFY(m_pasteboard->isReading());
        bool mainThreadRan = false;
        // A zero-delay timer fires only when the event loop is free, so this shows the hung read
        // does not hold it.
        QTimer::singleShot(0, this, [&] { mainThreadRan = true; });
        QTRY_VERIFY(mainThreadRan);
        // The read is still pending after the loop has run.
        QVERIFY(m_pasteboard->isReading());
        QTRY_COMPARE_WITH_TIMEOUT(reads.count(), 1, 10000);
        QCOMPARE(reads.first().first().value<X11ClipboardReader::Outcome>(),
                 X11ClipboardReader::Outcome::Failed);

        // An owner that disappears between the type list and the data.
        owner(
            {QStringLiteral("--vanish-after-targets"), QStringLiteral("UTF8_STRING=") + file("half a copy")});
        // At least two: the vanishing owner's read also emits readFinished.
        QTRY_VERIFY_WITH_TIMEOUT(reads.count() >= 2 && !m_pasteboard->isReading(), 10000);
        settle();
        QCOMPARE(m_deck->items().size(), before);

        // Capture goes on afterwards. A copy made while an owner that never answers is waited for ends that
        // wait at once (its content is history now) and is read as any copy.
        owner({QStringLiteral("--hang"), QStringLiteral("UTF8_STRING=") + file("never sent either")});
        QTRY_VERIFY(m_pasteboard->isReading());
        // Counted after the hung read has started, so the next signal belongs to it.
        const qsizetype readsBefore = reads.count();
        xclip("after the trouble");
        QTRY_COMPARE(front()->previewText(), QStringLiteral("after the trouble"));
        QVERIFY(reads.count() > readsBefore);
        // The hung read ends as Superseded, not Failed, once the new copy replaces its owner.
        QCOMPARE(reads.at(readsBefore).first().value<X11ClipboardReader::Outcome>(),
                 X11ClipboardReader::Outcome::Superseded);
    }

    // The symbol keys are named as the server's layout prints them: a US and a German layout.
    void keyLabelsFollowTheLayout()
    {
        // Hardware keycodes of four symbol keys.
        const QList<quint32> keys{21, 20, 61, 34}; // the keys of "=", "-", "/" and "[" on a US keyboard
        const auto labelsFor = [&](const QString& layout) {
            // run blocks until setxkbmap has changed the server's layout, then labels reads the
            // new map.
            run(QStringLiteral("setxkbmap"), {layout});
            return X11KeyboardLayout::labels(keys);
        };
        const QHash<quint32, QString> us = labelsFor(QStringLiteral("us"));
        QCOMPARE(us.value(21), QStringLiteral("="));
        QCOMPARE(us.value(20), QStringLiteral("-"));
        QCOMPARE(us.value(61), QStringLiteral("/"));
        QCOMPARE(us.value(34), QStringLiteral("["));
        const QHash<quint32, QString> german = labelsFor(QStringLiteral("de"));
        // US is restored before the compares, because a failing QCOMPARE returns at once and would
        // leave the German layout for later slots.
        run(QStringLiteral("setxkbmap"), {QStringLiteral("us")});
        QCOMPARE(german.value(21), QStringLiteral("´")); // a dead key shows its accent
        QCOMPARE(german.value(20), QStringLiteral("ß"));
        QCOMPARE(german.value(61), QStringLiteral("-"));
        QCOMPARE(german.value(34), QStringLiteral("Ü"));
    }

    // A window of ours was in front and is destroyed; window managers such as openbox may leave the active
    // window property naming it. A copy made then is not credited to varnok: a window that is gone is no
    // source.
    void destroyedWindowIsNoSource()
    {
        auto window = std::make_unique<QWindow>();
        window->setTitle(QStringLiteral("varnok window that goes"));
        window->resize(200, 100);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Decimal window id, as xdotool expects.
        const QString id = QString::number(window->winId());
        // True while the workspace credits the front to this application's own bundle identifier.
        const auto ownInFront = [&] {
            return m_workspace->frontmostApplication() &&
                   m_workspace->frontmostApplication()->bundleIdentifier == QLatin1String("varnok");
        };
        // A new window may ignore the first activation, as in activate.
        for (int attempt = 0; attempt < 10 && !ownInFront(); ++attempt) {
            run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), id});
            (void)QTest::qWaitFor(ownInFront, 1000);
        }
        QVERIFY(ownInFront());
        // No other window to fall back to: openbox then leaves the property naming the window that went.
        for (const Xterm* x : {&m_xterm, &m_other}) {
            run(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), x->window});
        }
        // After 300 ms this window must still be reported in front, so any change that follows
        // comes from its destruction.
        QTest::qWait(300);
        QVERIFY(ownInFront());
        window.reset();
        // Once the window is destroyed, the front must no longer be credited to this application,
        // whatever the active window property says.
        QTRY_VERIFY(!ownInFront());
        xclip("copied after our window went");
        QTRY_COMPARE(front()->previewText(), QStringLiteral("copied after our window went"));
        // Prints the credited name when it fails.
        QVERIFY2(front()->sourceAppBundleID() != QLatin1String("varnok"),
                 qPrintable(front()->sourceAppName()));
        // The terminal is put back in front for anything that runs after.
        activate(m_xterm, QStringLiteral("debian-xterm"));
    }
};

int main(int argc, char** argv)
{
    // QWindow and the X11 classes need a QGuiApplication on the X server.
    QGuiApplication app(argc, argv);
    tst_X11Capture test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_X11Capture.moc"
