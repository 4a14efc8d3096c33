/*
 * Exercises the XDG clipboard helpers: summarize() turns a clipboard target list into pasteboard
 * types plus the chosen text, image and uri-list targets and the concealed and reassertion flags,
 * fileUrlsFromUriList and textToUtf8 decode clipboard payloads, and DesktopFileIndex resolves
 * window classes and ids to .desktop entries. Each slot builds its inputs inline; the desktop-file
 * slot writes real files into two temporary folders, and the order of those folders decides which
 * entry wins for a shared id.
 */
#include "platform/PasteboardTypes.h"
#include "platform/xdg/ClipboardFormats.h"
#include "platform/xdg/DesktopFileIndex.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace ClipboardFormats;

class tst_ClipboardFormats : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void summary()
    {
        // TARGETS, TIMESTAMP, MULTIPLE and SAVE_TARGETS produce no type, and STRING, UTF8_STRING
        // and text/plain collapse into the single string type.
        const TargetSummary s = summarize(
            {QStringLiteral("TARGETS"), QStringLiteral("TIMESTAMP"), QStringLiteral("MULTIPLE"),
             QStringLiteral("SAVE_TARGETS"), QStringLiteral("STRING"), QStringLiteral("UTF8_STRING"),
             QStringLiteral("text/plain"), QStringLiteral("image/bmp"), QStringLiteral("image/tiff"),
             QStringLiteral("text/uri-list"), QStringLiteral("x-special/gnome-copied-files")});
        QCOMPARE(s.types, (QStringList{PasteboardType::string, QStringLiteral("image/bmp"),
                                       PasteboardType::tiff, QStringLiteral("text/uri-list"),
                                       QStringLiteral("x-special/gnome-copied-files")}));
        // UTF8_STRING wins over STRING and text/plain, and image/tiff wins over image/bmp even
        // though bmp is listed first.
        QCOMPARE(s.textTarget, QStringLiteral("UTF8_STRING"));
        QCOMPARE(s.imageTarget, QStringLiteral("image/tiff"));
        QCOMPARE(s.uriListTarget, QStringLiteral("text/uri-list"));
        QVERIFY(!s.concealed);
        QVERIFY(!s.reassertion);
    }

    void markers_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("concealed");
        QTest::addColumn<bool>("reassertion");
        // Either concealed marker sets the concealed flag and adds the concealed pasteboard type,
        // while onlyReplaceEmpty sets only the reassertion flag.
        QTest::newRow("kde hint") << "x-kde-passwordManagerHint" << true << false;
        QTest::newRow("concealed mime") << "application/x-nspasteboard-concealed-type" << true << false;
        QTest::newRow("concealed passes through") << "org.nspasteboard.ConcealedType" << true << false;
        QTest::newRow("klipper") << "application/x-kde-onlyReplaceEmpty" << false << true;
        QTest::newRow("plain") << "text/html" << false << false;
    }
    void markers()
    {
        QFETCH(QString, target);
        QFETCH(bool, concealed);
        QFETCH(bool, reassertion);
        const TargetSummary s = summarize({QStringLiteral("UTF8_STRING"), target});
        QCOMPARE(s.concealed, concealed);
        QCOMPARE(s.reassertion, reassertion);
        QCOMPARE(s.types.contains(PasteboardType::concealed), concealed);
    }

    void uriLists()
    {
        // The comment line, the empty trailing line and the https entry are dropped, leaving two
        // file URLs; the percent escape is decoded when the first becomes a local path.
        const QByteArray list =
            "# comment\r\nfile:///tmp/a%20b.txt\r\nhttps://example.org/\r\nfile:///tmp/c\r\n\r\n";
        const QList<QUrl> urls = fileUrlsFromUriList(list);
        QCOMPARE(urls.size(), 2);
        QCOMPARE(urls.first().toLocalFile(), QStringLiteral("/tmp/a b.txt"));
        // Unparseable lines and a file URL with no path give an empty list, not an error.
        QVERIFY(fileUrlsFromUriList("\x01\xff garbage\n%%%\nfile://\n").isEmpty());
        // STRING data is converted as Latin-1, so the single byte 0xE9 becomes 0xC3 0xA9.
        QCOMPARE(textToUtf8(QStringLiteral("STRING"), "caf\xe9"), QByteArray("caf\xc3\xa9"));
    }

    void textTargetsAndCharsets_data()
    {
        QTest::addColumn<QStringList>("targets");
        QTest::addColumn<QString>("textTarget");
        QTest::addColumn<QString>("imageTarget");
        // Charset names match regardless of case, and a UTF-16 or link-only target is still taken
        // as text when nothing better is offered.
        QTest::newRow("upper-case charset")
            << QStringList{"text/plain;charset=UTF-8"} << "text/plain;charset=UTF-8"
            << "";
        QTest::newRow("UTF-16 only") << QStringList{"text/plain;charset=utf-16"}
                                     << "text/plain;charset=utf-16"
                                     << "";
        QTest::newRow("UTF-8 before UTF-16")
            << QStringList{"text/plain;charset=utf-16", "UTF8_STRING"} << "UTF8_STRING"
            << "";
        QTest::newRow("link only") << QStringList{"text/x-moz-url"} << "text/x-moz-url"
                                   << "";
        // An image format the summary cannot use leaves imageTarget empty until a usable one such
        // as image/bmp appears.
        QTest::newRow("unreadable picture beside text")
            << QStringList{"image/x-emf", "UTF8_STRING"} << "UTF8_STRING"
            << "";
        QTest::newRow("readable picture")
            << QStringList{"image/x-emf", "image/bmp", "UTF8_STRING"} << "UTF8_STRING"
            << "image/bmp";
    }
    void textTargetsAndCharsets()
    {
        QFETCH(QStringList, targets);
        QFETCH(QString, textTarget);
        QFETCH(QString, imageTarget);
        const TargetSummary s = summarize(targets);
        QCOMPARE(s.textTarget, textTarget);
        QCOMPARE(s.imageTarget, imageTarget);
        // Every row offers some text target, so the string type must be present in each.
        QVERIFY(s.types.contains(PasteboardType::string));

        const QString word = QStringLiteral("Grüße");
        // Builds big-endian UTF-16 behind a byte-order mark by hand, high byte then low byte, e.g.
        // U+00FC gives 0x00 0xFC.
        QByteArray bom("\xfe\xff");
        for (const QChar c : word) {
            bom += char(c.unicode() >> 8);
            bom += char(c.unicode() & 0xff);
        }
        QCOMPARE(textToUtf8(QStringLiteral("text/plain;charset=UTF-16"), bom), word.toUtf8());
        // The literal is split so the 'e' is not swallowed by the preceding \xdf hex escape, since
        // 'e' is a hex digit.
        QCOMPARE(textToUtf8(QStringLiteral("text/plain;charset=ISO-8859-1"), "Gr\xfc\xdf"
                                                                             "e"),
                 word.toUtf8());
        QCOMPARE(textToUtf8(QStringLiteral("text/plain;charset=UTF-8"), word.toUtf8()), word.toUtf8());
    }

    void desktopFiles()
    {
        // Two temporary folders play the user and system application directories and are deleted
        // when the test returns.
        QTemporaryDir user;
        QTemporaryDir system;
        // Parent folders are created first so the kde/ subfolder entry can be written; a failing
        // QVERIFY only returns from this lambda.
        auto write = [](const QString& path, const QByteArray& content) {
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        };
        // The [Desktop Action] section also has a Name key, and the expected name 'XTerm' shows
        // only the main section's Name is used.
        write(system.filePath(QStringLiteral("debian-xterm.desktop")),
              "[Desktop Entry]\nType=Application\nName=XTerm\nStartupWMClass=XTerm\n[Desktop Action "
              "x]\nName=Other\n");
        write(system.filePath(QStringLiteral("org.gnome.Terminal.desktop")),
              "[Desktop Entry]\nName=Terminal\n");
        // An entry in a subfolder gets the folder name joined to its id with a dash, as the later
        // 'kde-org.kde.konsole' lookup expects.
        write(system.filePath(QStringLiteral("kde/org.kde.konsole.desktop")),
              "[Desktop Entry]\nName=Konsole\n");
        write(system.filePath(QStringLiteral("firefox.desktop")), "[Desktop Entry]\nName=Firefox\n");
        // The user's entry hides the system's one of the same id.
        write(user.filePath(QStringLiteral("firefox.desktop")),
              "[Desktop Entry]\nName=Firefox\nHidden=true\n");

        // Folders are given user first, then system.
        const DesktopFileIndex index({user.path(), system.path()});
        // The entry is found through its StartupWMClass value even though its id differs from the
        // class.
        QCOMPARE(index.byWindowClass(QStringLiteral("xterm"), QStringLiteral("XTerm"))->id,
                 QStringLiteral("debian-xterm"));
        QCOMPARE(index.byWindowClass(QStringLiteral("xterm"), QStringLiteral("XTerm"))->name,
                 QStringLiteral("XTerm"));
        QCOMPARE(index.byId(QStringLiteral("org.gnome.Terminal"))->name, QStringLiteral("Terminal"));
        // Without StartupWMClass the class matches the id, or its last dotted part.
        QCOMPARE(index.byWindowClass(QStringLiteral("org.gnome.terminal"), {})->id,
                 QStringLiteral("org.gnome.Terminal"));
        // A lowercase class equal to the last dotted part of the id finds the subfolder entry.
        QCOMPARE(index.byWindowClass(QStringLiteral("konsole"), QStringLiteral("konsole"))->id,
                 QStringLiteral("kde-org.kde.konsole"));
        // The id masked by the hidden user entry gives no match at all, and an unknown class gives
        // an empty result.
        QVERIFY(!index.byWindowClass(QStringLiteral("firefox"), QStringLiteral("firefox")));
        QVERIFY(!index.byWindowClass(QStringLiteral("nothing"), QStringLiteral("Nothing")));
    }
};

// Runs the suite with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(tst_ClipboardFormats)
#include "tst_ClipboardFormats.moc"
