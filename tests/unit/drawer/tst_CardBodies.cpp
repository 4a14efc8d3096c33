/*
 * Checks two static helpers of CardBodies. highlightedHtml escapes a text as HTML and wraps its
 * keywords in coloured semibold spans, all inside a base-colour span picked by the light or dark
 * flag. rgbComponents turns a hex colour code into an RGB line.
 */
#include "drawer/CardBodies.h"

#include <QtTest>

class tst_CardBodies : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void highlighting()
    {
        const QString light = CardBodies::highlightedHtml(QStringLiteral("let me know, outlet"), true);
        // Both occurrences of "let", also the one inside "outlet", in the keyword colour and semibold.
        QCOMPARE(light.count(QStringLiteral("<span style=\"color:#7C3AED;font-weight:600\">let</span>")), 2);
        QVERIFY(light.startsWith(QStringLiteral("<span style=\"color:#1E293B\">")));
        const QString dark = CardBodies::highlightedHtml(QStringLiteral("Interval = true"), false);
        // As with "outlet", a keyword inside a longer word ("Interval") still matches, and the
        // dark palette gives types and literals their own colours.
        QVERIFY(dark.contains(QStringLiteral("color:#34D399;font-weight:600\">Int</span>")));
        QVERIFY(dark.contains(QStringLiteral("color:#FCD34D;font-weight:600\">true</span>")));
        QVERIFY(dark.startsWith(QStringLiteral("<span style=\"color:#CBD5E1\">")));
        // Markup in the text stays text; indentation survives.
        const QString escaped = CardBodies::highlightedHtml(QStringLiteral("<b>x</b>\n  y"), true);
        QVERIFY(escaped.contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;<br>&nbsp;&nbsp;y")));
    }

    void rgbLine_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("line");
        // Each pair of hex digits is one channel: 0A = 10, 84 = 132, FF = 255.
        QTest::newRow("six") << "#0A84FF"
                             << "RGB(10, 132, 255)";
        // With eight digits the first pair is dropped, so 10, 20, 30 give 16, 32, 48.
        QTest::newRow("eight ignores alpha") << "FF102030"
                                             << "RGB(16, 32, 48)";
        // Each of three digits is doubled: F, 8, 0 become FF, 88, 00, which is 255, 136, 0.
        QTest::newRow("three") << "#F80"
                               << "RGB(255, 136, 0)";
        QTest::newRow("odd length") << "#12345"
                                    << "RGB(10, 132, 255)";
    }

    void rgbLine()
    {
        QFETCH(QString, code);
        QFETCH(QString, line);
        QCOMPARE(CardBodies::rgbComponents(code), line);
    }
};

QTEST_GUILESS_MAIN(tst_CardBodies)
#include "tst_CardBodies.moc"
