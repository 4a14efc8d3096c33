/*
 * Tests the theme class and the symbol font: hex colour parsing, including its fallback and
 * partial-scan cases, and the light and dark colour of each role. They also check how the theme
 * follows the theme-mode setting, how a leading emoji is split from menu text, and that every
 * named symbol has a glyph in the installed icon font. Most tests are data-driven, so adding a
 * case means adding a row in the matching _data method.
 */
#include "TestSupport.h"
#include "theme/DeckTheme.h"
#include "theme/Symbols.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QRawFont>
#include <QtTest>

class tst_DeckTheme : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void colorFromHex_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QColor>("expected");
        const QColor red(255, 0, 0);
        // This blue is the fallback colour: the empty code and the five-digit code both give it.
        const QColor blue(10, 132, 255);
        QTest::newRow("#FF0000") << "#FF0000" << red;
        QTest::newRow("FF0000") << "FF0000" << red;
        // Surrounding whitespace, including a newline, is trimmed and lower-case digits are
        // accepted.
        QTest::newRow("spaces around lower case") << "  #ff0000 \n" << red;
        // Surrounding double quotes are stripped before parsing.
        QTest::newRow("quotes") << "\"#FF0000\"" << red;
        // Eight digits are read as AARRGGBB: 80 gives alpha 128 over pure red.
        QTest::newRow("alpha first") << "80FF0000" << QColor(255, 0, 0, 128);
        // Three digits double each digit: F80 becomes FF8800, which is (255, 136, 0).
        QTest::newRow("three digits") << "#F80" << QColor(255, 136, 0);
        QTest::newRow("five digits") << "#12345" << blue;
        QTest::newRow("empty") << "" << blue;
        // When no hex digit is scanned at all, the value is 0, so the result is black rather than
        // the fallback.
        QTest::newRow("nothing scanned") << "#GGGGGG" << QColor(0, 0, 0);
        // The scan stops at G, so only 0x12 is read; placed as RRGGBB, that value lands in blue.
        QTest::newRow("scan stops at a non-digit") << "#12G456" << QColor(0, 0, 0x12);
        // The six characters, prefix included, select the six-digit form, and the scanned value
        // 0x12AB then fills green and blue.
        QTest::newRow("0x prefix counts as characters") << "0x12AB" << QColor(0, 0x12, 0xAB);
        // After the # comes "FF 000", six characters; the scan stops at the space and yields 0xFF,
        // so blue is 255.
        QTest::newRow("inner spaces stay") << "#FF 000" << QColor(0, 0, 0xFF);
    }

    void colorFromHex()
    {
        QFETCH(QString, code);
        QFETCH(QColor, expected);
        QCOMPARE(DeckTheme::colorFromHex(code), expected);
    }

    void themeTable_data()
    {
        using Role = DeckTheme::Role;
        // Roles are passed as int so the data column needs no enum metatype.
        QTest::addColumn<int>("role");
        QTest::addColumn<QString>("light");
        QTest::addColumn<QString>("dark");
        // #AARRGGBB as QColor::name(HexArgb) writes it.
        QTest::newRow("textPrimary") << int(Role::textPrimary) << "#ff1d1d1f"
                                     << "#ffffffff";
        QTest::newRow("textSecondary") << int(Role::textSecondary) << "#ff6e6e73"
                                       << "#a6ffffff";
        QTest::newRow("textTertiary") << int(Role::textTertiary) << "#ff8e8e93"
                                      << "#66ffffff";
        QTest::newRow("cardBackground") << int(Role::cardBackground) << "#ffffffff"
                                        << "#b81e1e22";
        QTest::newRow("cardBodyBackground") << int(Role::cardBodyBackground) << "#fff8f9fa"
                                            << "#66000000";
        QTest::newRow("cardFooterBackground") << int(Role::cardFooterBackground) << "#fff1f2f4"
                                              << "#4d000000";
        QTest::newRow("cardBorder") << int(Role::cardBorder) << "#14000000"
                                    << "#14ffffff";
        QTest::newRow("divider") << int(Role::divider) << "#14000000"
                                 << "#14ffffff";
        QTest::newRow("drawerBackground") << int(Role::drawerBackground) << "#f0f6f6f8"
                                          << "#d1161618";
        QTest::newRow("drawerBorder") << int(Role::drawerBorder) << "#1f000000"
                                      << "#24ffffff";
        QTest::newRow("capsuleBackground") << int(Role::capsuleBackground) << "#0d000000"
                                           << "#12ffffff";
        QTest::newRow("capsuleBorder") << int(Role::capsuleBorder) << "#14000000"
                                       << "#1fffffff";
        QTest::newRow("settingsBackground") << int(Role::settingsBackground) << "#fff6f6f8"
                                            << "#d91c1c20";
        QTest::newRow("settingsSidebar") << int(Role::settingsSidebar) << "#ffebebed"
                                         << "#8c161619";
        QTest::newRow("settingsCard") << int(Role::settingsCard) << "#ffffffff"
                                      << "#40000000";
        QTest::newRow("settingsCardBorder") << int(Role::settingsCardBorder) << "#14000000"
                                            << "#1affffff";
    }

    void themeTable()
    {
        QFETCH(int, role);
        QFETCH(QString, light);
        QFETCH(QString, dark);
        // The second argument true selects the light colour and false the dark one; name(HexArgb)
        // writes lowercase #aarrggbb.
        QCOMPARE(DeckTheme::color(DeckTheme::Role(role), true).name(QColor::HexArgb), light);
        QCOMPARE(DeckTheme::color(DeckTheme::Role(role), false).name(QColor::HexArgb), dark);
    }

    void followsTheThemeSetting()
    {
        TestEnvironment env;
        DeckTheme theme(&env.settings());
        // Fresh settings start in dark mode, so primary text is white.
        QVERIFY(!theme.isLight());
        QCOMPARE(theme.textPrimary(), QColor(Qt::white));
        QCOMPARE(theme.visualEffectMaterial(), 13);
        QSignalSpy changed(&theme, &DeckTheme::themeChanged);
        env.settings().setThemeMode(AppThemeMode::light);
        // setThemeMode emits themeChanged synchronously and exactly once for this one change.
        QCOMPARE(changed.count(), 1);
        QVERIFY(theme.isLight());
        QCOMPARE(theme.textPrimary(), QColor(0x1D, 0x1D, 0x1F));
        QCOMPARE(theme.visualEffectMaterial(), 10);

        QStringList accents;
        for (const QColor& color : DeckTheme::accentPalette()) {
            // name() writes lowercase #rrggbb, so the colour is upper-cased to match the expected
            // list.
            accents << color.name().toUpper();
        }
        QCOMPARE(accents, (QStringList{"#0A84FF", "#30D158", "#FF9F0A", "#BF5AF2", "#FF453A", "#5E5CE6",
                                       "#FF375F", "#64D2FF"}));
        QCOMPARE(theme.shortcutText(0x100000, 18), QStringLiteral("Ctrl+1"));
    }

    // Menu rows draw a leading emoji in the colour emoji font; the rest of the text stays as it is.
    void splitLeadingEmoji_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parts");
        QTest::newRow("board") << QStringLiteral("⚡️ Work & Play")
                               << QStringList{"⚡️", "Work & Play"};
        QTest::newRow("coffee and heart")
            << QStringLiteral("☕️❤️ Both") << QStringList{"☕️❤️", "Both"};
        QTest::newRow("family") << QStringLiteral("👨‍👩‍👧 Home")
                                << QStringList{"👨‍👩‍👧", "Home"};
        QTest::newRow("keycap") << QStringLiteral("#️⃣ Tags") << QStringList{"#️⃣", "Tags"};
        // A digit on its own is not an emoji; when no emoji leads, the first part is empty and the
        // text is returned unchanged.
        QTest::newRow("a digit is no emoji") << QStringLiteral("1 Paste") << QStringList{"", "1 Paste"};
        QTest::newRow("no emoji") << QStringLiteral("Pin") << QStringList{"", "Pin"};
    }
    void splitLeadingEmoji()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, parts);
        QCOMPARE(DeckTheme::splitLeadingEmoji(text), parts);
    }

    // Every symbol the views name is drawn by the installed icon font, not by a fallback box.
    void symbolsExistInTheFont()
    {
        const QFont font(Symbols::fontFamily);
        // QFontInfo reports the family actually matched, so a mismatch means the icon font is
        // missing and another font was used.
        QCOMPARE(QFontInfo(font).family(), Symbols::fontFamily);
        // A raw font is needed to ask whether the font itself has a glyph for a character.
        const QRawFont raw = QRawFont::fromFont(font);
        QVERIFY(raw.isValid());
        for (const QString& name : Symbols::names()) {
            const QString glyph = Symbols::glyph(name);
            // Each symbol must be a single UTF-16 code unit, so at(0) is the whole glyph.
            QCOMPARE(glyph.size(), 1);
            QVERIFY2(raw.supportsCharacter(glyph.at(0)), qPrintable(name));
        }
        // An unknown name gives an empty string rather than a placeholder glyph.
        QVERIFY(Symbols::glyph("no.such.symbol").isEmpty());
        QVERIFY(!Symbols::render("square.stack.3d.up.fill", 32, Qt::blue).isNull());
        // The text and emoji font families the views use must also be registered.
        for (const char* family : {"Inter", "JetBrains Mono", "Noto Color Emoji"}) {
            QVERIFY2(QFontDatabase::hasFamily(QString::fromLatin1(family)), family);
        }
    }
};

// A full application object, since fonts and rendering need the GUI.
QTEST_MAIN(tst_DeckTheme)
#include "tst_DeckTheme.moc"
