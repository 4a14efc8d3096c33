/*
 * Tests DeckItem's own rules. The preview text is cut to 500 characters without splitting a
 * user-perceived character. An unknown kind string reads as text but keeps its raw form. Any
 * content hash round-trips through its compact key, including when only the decoded digest is
 * stored. Text and image data resolve through the media service, with fallbacks.
 */
#include "TestSupport.h"
#include "model/DeckItem.h"

#include <QtTest>

class tst_DeckItem : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void previewIsCutAtCharacters_data()
    {
        // Each row repeats one character unit. expectedUnits counts UTF-16 code units after the
        // cut: the thumbs-up with skin modifier is 4 units, so 500 of them give 2000, and e with
        // two combining marks is 3 units.
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("repeat");
        QTest::addColumn<int>("expectedUnits");
        QTest::newRow("ascii 500") << QStringLiteral("a") << 500 << 500;
        // One character over the limit is dropped.
        QTest::newRow("ascii 501") << QStringLiteral("a") << 501 << 500;
        QTest::newRow("emoji with modifier") << QStringLiteral("👍🏽") << 600 << 500 * 4;
        QTest::newRow("combining marks") << QStringLiteral("e\u0301\u0327") << 600 << 500 * 3;
        // A flag is two regional indicators, 4 units, and must be kept or dropped as a whole.
        QTest::newRow("flags") << QStringLiteral("🇩🇪") << 501 << 500 * 4;
    }
    void previewIsCutAtCharacters()
    {
        QFETCH(QString, unit);
        QFETCH(int, repeat);
        QFETCH(int, expectedUnits);
        const DeckItem item(DeckItem::Attributes{.previewText = unit.repeated(repeat)});
        QCOMPARE(item.previewText().size(), expectedUnits);
        // Whole characters survive: exactly min(repeat, 500) copies of the unit, never a partial
        // one.
        QCOMPARE(item.previewText(), unit.repeated(std::min(repeat, 500)));
    }

    void longCharactersAcrossTheSearchWindow()
    {
        // A character far longer than the first look-ahead window is still never split.
        const QString combining = QStringLiteral("a") + QString(5000, QChar(0x0301));
        // The 499 x's put the long cluster at character 500, so it is the last one kept and "tail"
        // is dropped.
        const QString text = QString(499, u'x') + combining + QStringLiteral("tail");
        const DeckItem item(DeckItem::Attributes{.previewText = text});
        QCOMPARE(item.previewText(), QString(499, u'x') + combining);
    }

    void unknownKindReadsAsText()
    {
        // The second argument is a raw kind string. One the enum does not know makes kind() text,
        // whatever the attributes said, and is returned unchanged by kindRaw().
        const DeckItem item(DeckItem::Attributes{.kind = DeckItemKind::image}, QStringLiteral("hologram"));
        QCOMPARE(item.kind(), DeckItemKind::text);
        QCOMPARE(item.kindRaw(), QStringLiteral("hologram"));
        DeckItem other(DeckItem::Attributes{});
        // setKind writes the enum's name back as the raw string.
        other.setKind(DeckItemKind::color);
        QCOMPARE(other.kindRaw(), QStringLiteral("color"));
    }

    // Hashes are kept compactly when they are SHA-256 in hexadecimal; every hash comes back as it was
    // given, and two clips share a key exactly when their hashes are equal.
    void contentHashComesBackAsGiven_data()
    {
        QTest::addColumn<QString>("hash");
        const QString digest =
            QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");
        QTest::newRow("sha-256") << digest;
        // Upper case, 63 digits, a non-hex digit, and other text are all kept as text. Only the
        // exact lowercase 64-digit row decodes through digestOfHex, as the has_value check below
        // requires.
        QTest::newRow("upper case") << digest.toUpper();
        QTest::newRow("63 digits") << digest.left(63);
        QTest::newRow("not hexadecimal") << digest.left(63) + u'g';
        QTest::newRow("demonstration") << QStringLiteral("demo_3");
        QTest::newRow("empty") << QString();
        // Thirty-two characters, the byte length of a SHA-256 digest, still stay text.
        QTest::newRow("32 bytes of text") << QStringLiteral("0123456789abcdef0123456789abcdef");
    }
    void contentHashComesBackAsGiven()
    {
        QFETCH(QString, hash);
        const DeckItem item(
            DeckItem::Attributes{.contentHash = hash, .payloadFilename = QStringLiteral("f")});
        QCOMPARE(item.contentHash(), hash);
        QCOMPARE(item.contentKey(), DeckItem::contentKeyOf(hash));
        QCOMPARE(item.payloadFilename(), QStringLiteral("f"));
        // Appending one digit must give a different key, and an item built without payloadFilename
        // reads it back empty.
        const DeckItem other(DeckItem::Attributes{.contentHash = hash + u'0'});
        QVERIFY(other.contentKey() != item.contentKey());
        QVERIFY(!other.payloadFilename());
        // As the store reads it: the digits of a SHA-256 go straight to its bytes.
        const auto digest = DeckItem::digestOfHex(hash.toUtf8());
        QCOMPARE(digest.has_value(), QTest::currentDataTag() == QLatin1String("sha-256"));
        // When the hash decoded, the item receives only the digest and an empty hash string, and
        // contentHash() must rebuild the original text from the bytes.
        const DeckItem stored(DeckItem::Attributes{.contentHash = digest ? QString() : hash}, QString(),
                              std::make_shared<const DeckItem::Labels>(), digest);
        QCOMPARE(stored.contentHash(), hash);
        QCOMPARE(stored.contentKey(), item.contentKey());
    }

    void resolvedText()
    {
        TestEnvironment env;
        // Writes a real payload file through the media service and keeps the filename it
        // generated.
        const QString payload = env.media->writeTextPayload(QStringLiteral("from file")).value->filename;
        const auto make = [](std::optional<QString> raw, std::optional<QString> file) {
            return std::make_unique<DeckItem>(DeckItem::Attributes{.previewText = QStringLiteral("preview"),
                                                                   .rawText = std::move(raw),
                                                                   .payloadFilename = std::move(file)});
        };
        // Raw text wins whenever it is non-empty, even when a payload file exists.
        QCOMPARE(make(QStringLiteral("raw"), payload)->resolvedText(*env.media), QStringLiteral("raw"));
        // An empty raw text is not used; with no payload file, the preview is returned.
        QCOMPARE(make(QString(), std::nullopt)->resolvedText(*env.media), QStringLiteral("preview"));
        // Without raw text, the payload file's contents are read.
        QCOMPARE(make(std::nullopt, payload)->resolvedText(*env.media), QStringLiteral("from file"));
        // A payload name whose file cannot be read falls back to the preview.
        QCOMPARE(make(std::nullopt, QStringLiteral("missing.txt"))->resolvedText(*env.media),
                 QStringLiteral("preview"));
    }

    void resolvedImageData()
    {
        TestEnvironment env;
        const QString empty = QStringLiteral("empty_raw.png");
        // A zero-byte payload file, to show that empty data falls back just like a missing file.
        QVERIFY(MediaStorageService::writeAtomically(env.media->fileURL(empty), {}, nullptr));
        QVERIFY(MediaStorageService::writeAtomically(env.media->fileURL(QStringLiteral("t.jpg")), "thumb",
                                                     nullptr));
        QVERIFY(MediaStorageService::writeAtomically(env.media->fileURL(QStringLiteral("p.png")), "png",
                                                     nullptr));
        const auto image = [](DeckItemKind kind, QString payload) {
            return std::make_unique<DeckItem>(DeckItem::Attributes{
                .kind = kind, .payloadFilename = payload, .thumbnailFilename = QStringLiteral("t.jpg")});
        };
        // A readable image payload is returned as it is.
        QCOMPARE(image(DeckItemKind::image, QStringLiteral("p.png"))->resolvedImageData(*env.media),
                 QByteArray("png"));
        // An empty payload falls back to the thumbnail, as does a missing one on the next case.
        QCOMPARE(image(DeckItemKind::image, empty)->resolvedImageData(*env.media), QByteArray("thumb"));
        QCOMPARE(image(DeckItemKind::image, QStringLiteral("gone.png"))->resolvedImageData(*env.media),
                 QByteArray("thumb"));
        // A non-image kind yields nothing, even with a readable payload.
        QVERIFY(!image(DeckItemKind::text, QStringLiteral("p.png"))->resolvedImageData(*env.media));
    }
};

QTEST_GUILESS_MAIN(tst_DeckItem)
#include "tst_DeckItem.moc"
