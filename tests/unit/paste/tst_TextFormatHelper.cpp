/*
 * Checks the TextFormatHelper free functions through Qt Test data-driven slots: word splitting
 * with camel and snake case, locale-aware case mapping, JSON validation with beautify and minify,
 * URL detection, and Base64 with MIME sniffing. Each *_data slot builds a table whose columns the
 * matching slot fetches by name, so column names and types must agree with each QFETCH. The JSON
 * slots compare against QJsonDocument's own output and require numbers to survive digit for digit,
 * which pins the helper to Qt's layout without Qt's number conversion.
 */
#include "paste/TextFormatHelper.h"

#include <QJsonDocument>
#include <QtTest>

using namespace TextFormatHelper;

class tst_TextFormatHelper : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void words_data()
    {
        // words() fetches these columns by name, and each newRow below must stream four values in
        // exactly this column order.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::addColumn<QString>("camel");
        QTest::addColumn<QString>("snake");
        QTest::newRow("acronym") << "XMLParserDelegate" << QStringList{"XML", "Parser", "Delegate"}
                                 << "xmlParserDelegate"
                                 << "xml_parser_delegate";
        // Two capitals followed by a lowercase letter do not split off an acronym here, so 'ABc'
        // stays one word and camel case only lowercases it.
        QTest::newRow("short run") << "ABc" << QStringList{"ABc"} << "abc"
                                   << "abc";
        QTest::newRow("trailing capitals") << "fooBAR" << QStringList{"foo", "BAR"} << "fooBar"
                                           << "foo_bar";
        // A digit does not start a new word, so 'Beta' stays inside the single word and camel case
        // lowercases it to 'version2beta'.
        QTest::newRow("digit") << "version2Beta" << QStringList{"version2Beta"} << "version2beta"
                               << "version2beta";
        QTest::newRow("separators") << "user-id.value/path\\to"
                                    << QStringList{"user", "id", "value", "path", "to"} << "userIdValuePathTo"
                                    << "user_id_value_path_to";
        QTest::newRow("words") << "Hello World" << QStringList{"Hello", "World"} << "helloWorld"
                               << "hello_world";
        // Text with no words comes back unchanged from both conversions, not as an empty string.
        QTest::newRow("blank") << "   " << QStringList{} << "   "
                               << "   ";
        // Circled and Roman-numeral capitals split from a preceding lowercase run, yet camel case
        // leaves them as written while snake case lowercases them.
        QTest::newRow("circled letters") << "helloⒶⓑ" << QStringList{"hello", "Ⓐⓑ"} << "helloⒶⓑ"
                                         << "hello_ⓐⓑ";
        QTest::newRow("roman numerals") << "chapterⅣ" << QStringList{"chapter", "Ⅳ"} << "chapterⅣ"
                                        << "chapter_ⅳ";
        // Leading spaces and the trailing newline are dropped before splitting, and accented
        // letters count as word letters.
        QTest::newRow("accents") << "  élan Vital\n"
                                 << QStringList{"élan", "Vital"} << "élanVital"
                                 << "élan_vital";
    }
    void words()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QFETCH(QString, camel);
        QFETCH(QString, snake);
        // A fixed English locale keeps the conversions independent of the machine's default
        // locale.
        const QLocale english(QLocale::English);
        QCOMPARE(extractWords(text), words);
        QCOMPARE(toCamelCase(text, english), camel);
        QCOMPARE(toSnakeCase(text, english), snake);
    }

    void caseMapping()
    {
        QCOMPARE(toUppercase(QStringLiteral(" mixed Case\n"), QLocale(QLocale::English)),
                 QStringLiteral(" MIXED CASE\n"));
        // Under a Turkish locale 'i' uppercases to the dotted capital, which shows the locale
        // argument is honoured.
        QCOMPARE(toUppercase(QStringLiteral("i"), QLocale(QLocale::Turkish)), QStringLiteral("İ"));
        QCOMPARE(toLowercase(QStringLiteral("ÀB"), QLocale(QLocale::English)), QStringLiteral("àb"));
    }

    void json()
    {
        // Only a top-level object or array passes; bare scalars, trailing text and two
        // concatenated objects fail, while surrounding newlines are allowed.
        QVERIFY(!isValidJSON(QStringLiteral("42")));
        QVERIFY(!isValidJSON(QStringLiteral("\"text\"")));
        QVERIFY(!isValidJSON(QStringLiteral("{\"a\":1} more")));
        QVERIFY(!isValidJSON(QStringLiteral("{\"a\":1}{\"b\":2}")));
        QVERIFY(isValidJSON(QStringLiteral("\n[1,2]\n")));

        const auto pretty = beautifyJSON(QStringLiteral("{\"b\": 1, \"a\": \"x/y\"}"));
        QVERIFY(pretty);
        // 'a' printing before 'b' shows that beautifying sorts keys, and the slash in the value
        // must stay unescaped.
        QVERIFY(pretty->indexOf(QLatin1String("\"a\"")) < pretty->indexOf(QLatin1String("\"b\"")));
        QVERIFY(pretty->contains(QLatin1String("\"x/y\"")));
        QVERIFY(pretty->contains(u'\n'));
        // Minifying the pretty output gives back the compact sorted form, so the two functions
        // round-trip.
        QCOMPARE(minifyJSON(*pretty), QStringLiteral("{\"a\":\"x/y\",\"b\":1}"));
        // Both return an empty optional for input that is not an object or array, here plain text
        // and a bare number.
        QVERIFY(!beautifyJSON(QStringLiteral("not json")));
        QVERIFY(!minifyJSON(QStringLiteral("7")));
    }

    void jsonKeepsNumbersAsWritten_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("minified");
        // Integers beyond 64-bit range and decimals longer than a double can hold must reappear
        // digit for digit, and '1.0e+3' must not be rewritten.
        QTest::newRow("20-digit integer") << "{\"id\": 12345678901234567890}"
                                          << "{\"id\":12345678901234567890}";
        QTest::newRow("negative beyond 2^63") << "[-98765432109876543210, 1]"
                                              << "[-98765432109876543210,1]";
        QTest::newRow("decimals and exponents") << "{\"b\": 0.10000000000000000555, \"a\": 1.0e+3}"
                                                << "{\"a\":1.0e+3,\"b\":0.10000000000000000555}";
        // Digit runs and escaped quotes inside string values stay strings; only the key order
        // changes.
        QTest::newRow("digits inside strings") << "{\"n\": \"12345678901234567890\", \"m\": \"a\\\"1\"}"
                                               << "{\"m\":\"a\\\"1\",\"n\":\"12345678901234567890\"}";
        QTest::newRow("nested") << "{\"a\": [1, {\"b\": -0.5}], \"c\": null}"
                                << "{\"a\":[1,{\"b\":-0.5}],\"c\":null}";
        // 400 KB of large integers: the old layout replaced one stand-in after another, in quadratic time.
        QString numbers = QStringLiteral("[");
        QString numbersMinified = QStringLiteral("[");
        // Each element is 12345678901234567 + i with a '0' appended, e.g. i = 0 gives
        // 123456789012345670, an 18-digit integer; the two strings differ only by the space after
        // each comma.
        for (int i = 0; i < 20'000; ++i) {
            const QString n = QString::number(12345678901234567LL + i) + u'0';
            numbers += (i ? QStringLiteral(", ") : QString()) + n;
            numbersMinified += (i ? QStringLiteral(",") : QString()) + n;
        }
        QTest::newRow("400 KB of integers") << numbers + u']' << numbersMinified + u']';
        // A string that reads like the old stand-in for the first number stays a string.
        QTest::newRow("string like a stand-in")
            << "[\"\\uE0000\\uE000\", 5]" << QStringLiteral("[\"\uE0000\uE000\",5]");
        // A private-use character as a key passes through unescaped, and '10.50' keeps its
        // trailing zero.
        QTest::newRow("private-use characters")
            << QStringLiteral("{\"\uE000\": 10.50}") << QStringLiteral("{\"\uE000\":10.50}");
    }
    void jsonKeepsNumbersAsWritten()
    {
        QFETCH(QString, input);
        QFETCH(QString, minified);
        QCOMPARE(minifyJSON(input), minified);
        const auto pretty = beautifyJSON(input);
        // Beautified output must be multi-line and minify back to the same compact text, so both
        // paths keep the numbers.
        QVERIFY(pretty && pretty->contains(u'\n'));
        QCOMPARE(minifyJSON(*pretty), minified);
    }

    // Where Qt keeps every number, the layout is Qt's own: keys sorted, of equal keys the last, strings
    // escaped as Qt escapes them, empty containers, a byte-order mark, space around.
    void jsonLayoutIsQtLayout_data()
    {
        QTest::addColumn<QString>("input");
        QTest::newRow("empty containers") << "{\"a\": {}, \"b\": [], \"c\": [[], {}], \"d\": {\"x\": []}}";
        QTest::newRow("equal keys") << "{\"k\": 1, \"k\": {\"z\": 2}, \"j\": [3], \"j\": 4}";
        QTest::newRow("escapes") << "[\"\\u00e9\\u0001\\u001f\\b\\f\\n\\r\\t\\\"\\\\\\/ \\u2028 \\u007f "
                                    "\\ud83d\\ude00 é\", \"\\ud800\"]";
        QTest::newRow("key order")
            << "{\"B\": 1, \"a\": 2, \"é\": 3, \"Z\": 4, \"\": 5, \"aa\": 6, \"😀\": 7}";
        QTest::newRow("literals") << "[true, false, null, \"null\"]";
        QTest::newRow("space and mark") << QStringLiteral("\uFEFF \n{ \"a\" :\t[ 1 , 2 ] }\n ");
    }
    void jsonLayoutIsQtLayout()
    {
        QFETCH(QString, input);
        // Qt parses the trimmed input, and its own indented and compact outputs become the
        // expected results.
        const QJsonDocument qt = QJsonDocument::fromJson(input.trimmed().toUtf8());
        QVERIFY(!qt.isNull());
        // Qt's indented output ends with a newline that beautifyJSON does not produce, so one
        // character is chopped; the compact form is compared whole.
        QCOMPARE(beautifyJSON(input), QString::fromUtf8(qt.toJson(QJsonDocument::Indented)).chopped(1));
        QCOMPARE(minifyJSON(input), QString::fromUtf8(qt.toJson(QJsonDocument::Compact)));
    }

    void urls_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("url");
        // The scheme matches regardless of case and surrounding whitespace, while mailto and a
        // bare host name are not treated as URLs.
        QTest::newRow("ftp upper case") << "FTP://example" << true;
        QTest::newRow("https") << " https://example.org/x \n" << true;
        QTest::newRow("file") << "file:///etc/hosts" << true;
        QTest::newRow("mailto") << "mailto:someone" << false;
        QTest::newRow("no scheme") << "example.com" << false;
    }
    void urls()
    {
        QFETCH(QString, text);
        QFETCH(bool, url);
        QCOMPARE(isURLString(text), url);
    }

    void base64()
    {
        const QByteArray png("\x89PNG\r\n\x1a\nrest", 12);
        QVERIFY(toBase64DataURL(png).startsWith(QLatin1String("data:image/png;base64,")));
        // Four bytes encode to standard Base64 ending in two padding characters.
        QCOMPARE(toBase64(QByteArray("hi!?")), QStringLiteral("aGkhPw=="));
        // The two-byte input yields image/png, the same answer as empty input, while the four-byte
        // input yields image/jpeg.
        QCOMPARE(detectMimeType(QByteArray("\xff\xd8", 2)), QStringLiteral("image/png"));
        QCOMPARE(detectMimeType(QByteArray("\xff\xd8\xff\xe0", 4)), QStringLiteral("image/jpeg"));
        QCOMPARE(detectMimeType(QByteArray("GIF89a")), QStringLiteral("image/gif"));
        QCOMPARE(detectMimeType(QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16)), QStringLiteral("image/webp"));
        QCOMPARE(detectMimeType({}), QStringLiteral("image/png"));
    }
};

// Runs the suite with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(tst_TextFormatHelper)
#include "tst_TextFormatHelper.moc"
