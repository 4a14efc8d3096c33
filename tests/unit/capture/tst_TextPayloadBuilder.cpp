/*
 * Unit tests for TextPayloadBuilder. A data-driven table checks how classify sorts copied text
 * into text, color, url or code, and what preview and subtitle it gives each. Size tests mark
 * where large text moves to a payload file, where the subtitle adds a size, and where classify
 * refuses input. A deck-backed test drives processTextPayload end to end against an in-memory
 * store and test media, checking immediate and later inserts, reuse of an existing clip and the
 * copy sound. A last test checks how applyLinkMetadata falls back to the host.
 */
#include "TestSupport.h"
#include "capture/TextPayloadBuilder.h"
#include "deck/DeckCacheManager.h"
#include "model/ContentHash.h"
#include "storage/MemoryStoreContext.h"

#include <QtTest>

class tst_TextPayloadBuilder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each row gives the copied text and the kind, preview and subtitle classify must produce.
    // Colors and URLs are matched on the trimmed text, while plain text and code keep the text
    // exactly as copied for the preview.
    void classification_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("preview");
        QTest::addColumn<QString>("subtitle");

        const QString sentence = QStringLiteral("The quick brown fox jumps over the lazy dog.");
        // The sentence is one line of 44 characters, so its subtitle is a character count rather
        // than a line count.
        QTest::newRow("sentence") << sentence << "text" << sentence << "44 chars";
        // Null text still classifies, as plain text of 0 chars.
        QTest::newRow("empty") << QString() << "text" << QString() << "0 chars";
        QTest::newRow("white space only")
            << QStringLiteral("  \t ") << "text" << QStringLiteral("  \t ") << "4 chars";
        QTest::newRow("ten chars") << QStringLiteral("0123456789") << "text" << QStringLiteral("0123456789")
                                   << "10 chars";
        QTest::newRow("one LF") << QStringLiteral("a\nb") << "text" << QStringLiteral("a\nb") << "2 lines";
        // CR and LF each count as a line break, so a, CR, LF, b is taken as three lines: a, an
        // empty line, then b.
        QTest::newRow("CR LF counts twice")
            << QStringLiteral("a\r\nb") << "text" << QStringLiteral("a\r\nb") << "3 lines";
        // U+2028 counts as a line break just like LF.
        QTest::newRow("line separator")
            << QStringLiteral("a\u2028b") << "text" << QStringLiteral("a\u2028b") << "2 lines";
        // Counting goes by user-perceived characters: the thumbs-up with its skin-tone modifier is
        // one and the two-indicator flag is another, giving 2 though the string holds eight UTF-16
        // units.
        QTest::newRow("emoji are characters") << QStringLiteral("👍🏽🇩🇪") << "text"
                                              << QStringLiteral("👍🏽🇩🇪") << "2 chars";

        // A color is a # with 3, 6 or 8 hex digits filling the whole trimmed text; the preview is
        // upper-cased and the subtitle is fixed.
        QTest::newRow("colour 6") << QStringLiteral("  #0a84ff \n") << "color"
                                  << "#0A84FF"
                                  << "HEX Color";
        QTest::newRow("colour 3") << QStringLiteral("#abc") << "color"
                                  << "#ABC"
                                  << "HEX Color";
        QTest::newRow("colour 8") << QStringLiteral("#FF0a84ff") << "color"
                                  << "#FF0A84FF"
                                  << "HEX Color";
        // Four digits, a non-hex digit, or any text before the # fall back to plain text, counted
        // on the untrimmed text.
        QTest::newRow("colour 4 digits") << QStringLiteral("#abcd") << "text"
                                         << "#abcd"
                                         << "5 chars";
        QTest::newRow("colour non-hex") << QStringLiteral("#abg") << "text"
                                        << "#abg"
                                        << "4 chars";
        QTest::newRow("colour after text") << QStringLiteral("x #abc") << "text"
                                           << "x #abc"
                                           << "6 chars";

        // Only lower-case http and https followed by :// count as URLs; the preview is trimmed and
        // the subtitle is fixed.
        QTest::newRow("https") << QStringLiteral("https://example.org/x") << "url"
                               << "https://example.org/x"
                               << "URL";
        QTest::newRow("http trimmed") << QStringLiteral(" http://a.example\n") << "url"
                                      << "http://a.example"
                                      << "URL";
        // An upper-case scheme, another scheme, or a scheme without // stays plain text.
        QTest::newRow("upper-case scheme") << QStringLiteral("HTTPS://example.org") << "text"
                                           << "HTTPS://example.org"
                                           << "19 chars";
        QTest::newRow("ftp") << QStringLiteral("ftp://example.org") << "text"
                             << "ftp://example.org"
                             << "17 chars";
        QTest::newRow("mailto") << QStringLiteral("mailto:a@b.c") << "text"
                                << "mailto:a@b.c"
                                << "12 chars";
        QTest::newRow("no host") << QStringLiteral("https:relative") << "text"
                                 << "https:relative"
                                 << "14 chars";

        // A JSON object or array is code even with leading space and a trailing newline; the
        // preview keeps the text untrimmed, and the newline makes the array's subtitle 2 lines.
        QTest::newRow("json object") << QStringLiteral("{\"a\": 1}") << "code"
                                     << "{\"a\": 1}"
                                     << "8 chars";
        QTest::newRow("json array") << QStringLiteral(" [1, 2]\n") << "code"
                                    << " [1, 2]\n"
                                    << "2 lines";
        // A keyword followed by more text makes even prose code, but the same keyword as the last
        // word does not, and keywords match case-sensitively.
        QTest::newRow("keyword in prose") << QStringLiteral("Please let me know") << "code"
                                          << "Please let me know"
                                          << "18 chars";
        QTest::newRow("keyword at end only") << QStringLiteral("we let") << "text"
                                             << "we let"
                                             << "6 chars";
        // The => arrow alone also marks code.
        QTest::newRow("arrow") << QStringLiteral("x => x") << "code"
                               << "x => x"
                               << "6 chars";
        QTest::newRow("keyword is case-sensitive") << QStringLiteral("Class act") << "text"
                                                   << "Class act"
                                                   << "9 chars";
    }
    void classification()
    {
        QFETCH(QString, text);
        QFETCH(QString, kind);
        QFETCH(QString, preview);
        QFETCH(QString, subtitle);
        // Classify returns an empty result when it refuses input, so each row first checks that
        // one came back before reading it.
        const auto c = TextPayloadBuilder::classify(text);
        QVERIFY(c);
        QCOMPARE(DeckItemKinds::rawValue(c->kind), kind);
        QCOMPARE(c->previewText, preview);
        QCOMPARE(c->subtitle, subtitle);
        // The hash and the size are always those of the text as copied.
        QCOMPARE(c->contentHash, ContentHash::sha256(text));
        QCOMPARE(c->byteLength, text.toUtf8().size());
    }

    void sizeLimits()
    {
        // 250,000 single-byte characters stay in the record and one more needs a payload file; for
        // ASCII, characters and UTF-8 bytes are equal, so these rows can't tell which one is
        // measured.
        const QString inside(250'000, u'a');
        const QString outside(250'001, u'a');
        QVERIFY(!TextPayloadBuilder::classify(inside)->needsPayloadFile);
        QVERIFY(TextPayloadBuilder::classify(outside)->needsPayloadFile);

        // 524,287 x's, one newline and 524,288 y's make exactly 1,048,576 UTF-8 bytes, shown as
        // 1.0 MB after the line count, so MB here means 1024 × 1024 bytes; one byte fewer, on a
        // single line, shows only the character count.
        const QString twoLines = QString(524'287, u'x') + u'\n' + QString(524'288, u'y');
        QCOMPARE(twoLines.toUtf8().size(), 1'048'576);
        QCOMPARE(TextPayloadBuilder::classify(twoLines)->subtitle, QStringLiteral("2 lines • 1.0 MB"));
        QCOMPARE(TextPayloadBuilder::classify(QString(1'048'575, u'x'))->subtitle,
                 QStringLiteral("1048575 chars"));

        // 52,428,800 characters (50 × 1,048,576) are still accepted, and one more makes classify
        // return nothing.
        QVERIFY(TextPayloadBuilder::classify(QString(52'428'800, u'a')));
        QVERIFY(!TextPayloadBuilder::classify(QString(52'428'801, u'a')));
    }

    // Runs the builder against a deck backed by an in-memory store and the test environment's
    // media, clock, settings and statistics; the copy-sound callback counts each finished capture.
    void buildsRecordsThroughTheDeck()
    {
        TestEnvironment env;
        MemoryStoreContext store;
        DeckCacheManager deck(*env.media, env.settings(), env.statistics());
        deck.configure(&store);
        TextPayloadBuilder builder(deck, *env.media);
        int sounds = 0;
        builder.setCopySound([&] { ++sounds; });

        // A short URL is inserted before processTextPayload returns, so the count is checked
        // without waiting; its title and domain both start as the host.
        builder.processTextPayload(QStringLiteral("https://example.org/x"), QStringLiteral("firefox"),
                                   QStringLiteral("Firefox"), QStringLiteral("#0A84FF"));
        QCOMPARE(deck.items().size(), 1);
        const DeckItemPtr link = deck.items().first();
        QCOMPARE(link->kind(), DeckItemKind::url);
        QCOMPARE(link->urlTitle(), QStringLiteral("example.org"));
        QCOMPARE(link->urlDomain(), QStringLiteral("example.org"));
        QCOMPARE(link->rawText(), QStringLiteral("https://example.org/x"));
        QCOMPARE(link->sourceAppBundleID(), QStringLiteral("firefox"));
        // Creation time comes from the environment's clock, so it compares exactly.
        QCOMPARE(link->createdAt(), env.clock.now());
        QVERIFY(!link->isPinned());
        QCOMPARE(sounds, 1);

        // A large text waits for its payload file, then keeps no text inside the record.
        const QString large = QString(300'000, u'é');
        // 300,000 é characters are 600,000 UTF-8 bytes; this item is added later, so the count is
        // still 1 right after the call and QTRY_COMPARE polls until the second item appears at the
        // front.
        builder.processTextPayload(large, QStringLiteral("a"), QStringLiteral("A"),
                                   QStringLiteral("#0A84FF"));
        QCOMPARE(deck.items().size(), 1);
        QTRY_COMPARE(deck.items().size(), 2);
        const DeckItemPtr big = deck.items().first();
        QVERIFY(!big->rawText());
        QVERIFY(big->payloadFilename()->endsWith(QLatin1String("_payload.txt")));
        // The size counts UTF-8 bytes, two per é; the record carries only a 500-character preview,
        // and resolvedText reads the whole text back through the media store.
        QCOMPARE(big->payloadSizeBytes(), 600'000);
        QCOMPARE(big->previewText().size(), 500);
        QCOMPARE(big->resolvedText(*env.media), large);
        QCOMPARE(sounds, 2);

        // Copied again: the same clip, with its one payload file.
        builder.processTextPayload(large, QStringLiteral("a"), QStringLiteral("A"),
                                   QStringLiteral("#0A84FF"));
        // The repeat also finishes in the background, so the wait is on the sound; after it the
        // deck still holds two items with the existing record in front, and the media directory
        // holds only its one payload file.
        QTRY_COMPARE(sounds, 3);
        QCOMPARE(deck.items().size(), 2);
        QCOMPARE(deck.items().first(), big);
        QCOMPARE(QDir(env.media->mediaDirectory()).entryList(QDir::Files),
                 QStringList{*big->payloadFilename()});
        QCOMPARE(big->resolvedText(*env.media), large);

        // Classified in the background but short enough in bytes to stay inside the record.
        const QString medium(200'000, u'm');
        builder.processTextPayload(medium, QStringLiteral("a"), QStringLiteral("A"),
                                   QStringLiteral("#0A84FF"));
        // QTRY_COMPARE is needed because this text, too, is added after the call returns.
        QTRY_COMPARE(deck.items().size(), 3);
        QCOMPARE(deck.items().first()->rawText(), medium);
        QVERIFY(!deck.items().first()->payloadFilename());
        QCOMPARE(sounds, 4);

        // Above the classify limit nothing should arrive, and an absence can't be polled for, so a
        // fixed one-second wait comes before checking that neither the deck nor the sound count
        // changed.
        builder.processTextPayload(QString(52'428'801, u'a'), QStringLiteral("a"), QStringLiteral("A"),
                                   QStringLiteral("#0A84FF"));
        QTest::qWait(1000);
        QCOMPARE(deck.items().size(), 3);
        QCOMPARE(sounds, 4);
    }

    void linkMetadataRules()
    {
        const QString host = QStringLiteral("example.org");
        // make builds a URL item whose title and domain already hold the host, so each case shows
        // which fields the metadata replaces.
        auto make = [] {
            return std::make_shared<DeckItem>(
                DeckItem::Attributes{.kind = DeckItemKind::url,
                                     .urlTitle = QStringLiteral("example.org"),
                                     .urlDomain = QStringLiteral("example.org")});
        };
        auto empty = make();
        // A value only in the second slot leaves the domain at the host.
        TextPayloadBuilder::applyLinkMetadata(*empty, host,
                                              {std::nullopt, QStringLiteral("other"), std::nullopt});
        QCOMPARE(empty->urlDomain(), host);

        auto imageOnly = make();
        // With no title the title stays the host, while the image name is still stored.
        TextPayloadBuilder::applyLinkMetadata(*imageOnly, host,
                                              {std::nullopt, std::nullopt, QStringLiteral("x.png")});
        QCOMPARE(imageOnly->urlTitle(), host);
        QCOMPARE(imageOnly->urlHeroImageFilename(), QStringLiteral("x.png"));

        auto titled = make();
        // A title replaces the host title, and an absent image leaves the hero image unset.
        TextPayloadBuilder::applyLinkMetadata(*titled, host,
                                              {QStringLiteral("Title"), std::nullopt, std::nullopt});
        QCOMPARE(titled->urlTitle(), QStringLiteral("Title"));
        QCOMPARE(titled->urlDomain(), host);
        QVERIFY(!titled->urlHeroImageFilename());
    }
};

// Runs the tests under a QCoreApplication with no GUI; the .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(tst_TextPayloadBuilder)
#include "tst_TextPayloadBuilder.moc"
