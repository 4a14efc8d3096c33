/*
 * Unit tests for DeckFilter, a plain value of search, kind, source-app, pinned-only, board and
 * date fields. Its apply() narrows a clip list for an explicitly given now and time zone. Clips
 * are built from the Clip struct through make() and read back by preview text, which serves as
 * each clip's identity. Fixed instants and zones keep the date checks independent of the machine's
 * clock and local zone. Further tests cover Search and searchMatches for Unicode-aware matching,
 * plus narrows, availableSourceApps and the raw names of date options.
 */
#include "deck/DeckFilter.h"

#include <QtTest>

namespace {
// Defaults give an unpinned text clip from one fixed app, on no board and without link fields, so
// each row sets only what it tests.
struct Clip {
    QString preview;
    QString app = QStringLiteral("Notes");
    DeckItemKind kind = DeckItemKind::text;
    QDateTime at;
    bool pinned = false;
    std::optional<QUuid> board;
    std::optional<QString> raw;
    std::optional<QString> title;
    std::optional<QString> domain;
};

DeckItemPtr make(const Clip& c)
{
    return std::make_shared<DeckItem>(DeckItem::Attributes{.id = QUuid::createUuid(),
                                                           .kind = c.kind,
                                                           .previewText = c.preview,
                                                           .rawText = c.raw,
                                                           .sourceAppName = c.app,
                                                           .urlTitle = c.title,
                                                           .urlDomain = c.domain,
                                                           .createdAt = c.at,
                                                           .isPinned = c.pinned,
                                                           .pinboardID = c.board});
}

QStringList previews(const DeckItemList& items)
{
    QStringList list;
    for (const auto& item : items) {
        list.append(item->previewText());
    }
    return list;
}
} // namespace

class tst_DeckFilter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void filters()
    {
        const QTimeZone zone = QTimeZone::utc();
        const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), zone);
        const QUuid board = QUuid::createUuid();
        const DeckItemList items{
            make({.preview = QStringLiteral("hello world"), .at = now}),
            make({.preview = QStringLiteral("café"), .app = QStringLiteral("Safari"), .at = now.addDays(-1)}),
            make({.preview = QStringLiteral("https://x.example/a"),
                  .kind = DeckItemKind::url,
                  .at = now.addDays(-3),
                  .title = QStringLiteral("Example Title"),
                  .domain = QStringLiteral("x.example")}),
            make({.preview = QStringLiteral("image"),
                  .app = QStringLiteral("Safari"),
                  .kind = DeckItemKind::image,
                  .at = now.addDays(-8),
                  .pinned = true,
                  .board = board}),
            make({.preview = QString(500, u'a'),
                  .kind = DeckItemKind::code,
                  .at = now.addDays(-40),
                  .board = board,
                  .raw = QString(500, u'a') + QStringLiteral(" needle")}),
        };
        // Applies a filter at the fixed now and UTC zone and returns the surviving previews in
        // order.
        const auto run = [&](const DeckFilter& f) { return previews(f.apply(items, now, zone)); };

        // A default filter keeps every clip in its original order.
        QCOMPARE(run({}), previews(items));
        QCOMPARE(run({.searchText = QStringLiteral("WORLD")}), QStringList{QStringLiteral("hello world")});
        // Search also covers the source name, link title, domain and full raw text. The needle
        // sits past the 500-character preview of the code clip.
        QCOMPARE(run({.searchText = QStringLiteral("safari")}).size(), 2);   // source name
        QCOMPARE(run({.searchText = QStringLiteral("title")}).size(), 1);    // link title
        QCOMPARE(run({.searchText = QStringLiteral(".EXAMPLE")}).size(), 1); // domain
        QCOMPARE(run({.searchText = QStringLiteral("needle")}).size(), 1);   // full text beyond the preview
        // Diacritics are significant: neither "cafe" nor a plain "e" finds café.
        QCOMPARE(run({.searchText = QStringLiteral("cafe")}).size(), 0);     // diacritics count
        QCOMPARE(run({.searchText = QStringLiteral("e")}).contains(QStringLiteral("café")), false);
        // A single space is not trimmed away. It matches hello world, the link title and the code
        // clip's raw text.
        QCOMPARE(run({.searchText = QStringLiteral(" ")}).size(), 3); // a blank is searched as is
        QCOMPARE(run({.selectedKind = DeckItemKind::url}),
                 QStringList{QStringLiteral("https://x.example/a")});
        QCOMPARE(run({.selectedSourceApp = QStringLiteral("Safari")}).size(), 2);
        // The source-app filter is an exact, case-sensitive comparison.
        QCOMPARE(run({.selectedSourceApp = QStringLiteral("safari")}).size(), 0);
        QCOMPARE(run({.showPinnedOnly = true}), QStringList{QStringLiteral("image")});
        QCOMPARE(run({.activePinboardID = board}).size(), 2); // pinned and unpinned alike
        QCOMPARE(run({.selectedKind = DeckItemKind::image, .showPinnedOnly = true}),
                 QStringList{QStringLiteral("image")});
        // All three conditions must hold. The image clip also contains "a" and has that source,
        // but it is 8 days old; café is 1 day old.
        QCOMPARE(run({.searchText = QStringLiteral("a"),
                      .selectedSourceApp = QStringLiteral("Safari"),
                      .selectedDateFilter = DateFilterOption::last7Days}),
                 QStringList{QStringLiteral("café")});
        QCOMPARE(run({.selectedDateFilter = DateFilterOption::today}),
                 QStringList{QStringLiteral("hello world")});
        // Only the 40-day-old code clip falls outside the last 30 days.
        QCOMPARE(run({.selectedDateFilter = DateFilterOption::last30Days}).size(), 4);
    }

    void dateBoundaries()
    {
        // A zone with a summer-time change, so calendar boundaries and elapsed time differ.
        const QTimeZone zone("Europe/Berlin");
        QVERIFY(zone.isValid());
        const auto at = [&](int y, int m, int d, int h, int min) {
            return QDateTime(QDate(y, m, d), QTime(h, min), zone);
        };
        const auto passes = [&](DateFilterOption option, const QDateTime& now, const QDateTime& created) {
            DeckFilter f;
            f.selectedDateFilter = option;
            return !f.apply({make({.preview = QStringLiteral("x"), .at = created})}, now, zone).isEmpty();
        };
        // Yesterday at 00:30: the whole previous day, nothing of today.
        const QDateTime half = at(2026, 3, 10, 0, 30);
        QVERIFY(passes(DateFilterOption::yesterday, half, at(2026, 3, 9, 0, 0)));
        QVERIFY(passes(DateFilterOption::yesterday, half, at(2026, 3, 9, 23, 59)));
        QVERIFY(!passes(DateFilterOption::yesterday, half, at(2026, 3, 10, 0, 10)));
        QVERIFY(!passes(DateFilterOption::yesterday, half, at(2026, 3, 8, 23, 59)));
        QVERIFY(passes(DateFilterOption::today, half, at(2026, 3, 10, 0, 0)));

        // Seven days: 6 days 23 hours in, 7 days and a minute out, exactly 7 days in.
        const QDateTime now = at(2026, 3, 10, 12, 0);
        QVERIFY(passes(DateFilterOption::last7Days, now, now.addSecs(-(6 * 86400 + 23 * 3600))));
        QVERIFY(!passes(DateFilterOption::last7Days, now, now.addSecs(-(7 * 86400 + 60))));
        // The boundary itself is included: a clip created exactly seven calendar days earlier at
        // the same local time passes.
        QVERIFY(passes(DateFilterOption::last7Days, now, at(2026, 3, 3, 12, 0)));

        // Across the change to summer time on 29 March: the boundary keeps its time of day, 12:00 on the
        // 24th, which is 7 days minus one hour of elapsed time before now.
        const QDateTime afterChange = at(2026, 3, 31, 12, 0);
        QVERIFY(passes(DateFilterOption::last7Days, afterChange, at(2026, 3, 24, 12, 0)));
        QVERIFY(!passes(DateFilterOption::last7Days, afterChange, at(2026, 3, 24, 11, 59)));
        // Across the change, the boundary is computed from local time of day rather than by
        // subtracting elapsed seconds, so it lies one hour short of seven full days.
        QCOMPARE(at(2026, 3, 24, 12, 0).secsTo(afterChange), 7 * 86400 - 3600);
        // A week after the change, at a time of day that the change skipped on the boundary day (02:30 on the
        // 29th does not exist): the boundary is the first time after the gap, 03:00.
        for (const int hour : {2, 3}) {
            const QDateTime weekLater = at(2026, 4, 5, hour, 30);
            QVERIFY2(passes(DateFilterOption::last7Days, weekLater, at(2026, 4, 1, 9, 0)),
                     qPrintable(QString::number(hour)));
            QVERIFY(passes(DateFilterOption::last7Days, weekLater, at(2026, 3, 29, 4, 0)));
            QVERIFY(passes(DateFilterOption::last30Days, at(2026, 4, 28, hour, 30), at(2026, 4, 1, 9, 0)));
        }
        // 01:59, before the gap, lies before the shifted boundary and is excluded.
        QVERIFY(!passes(DateFilterOption::last7Days, at(2026, 4, 5, 2, 30), at(2026, 3, 29, 1, 59)));
        // Yesterday on the day after the change is the 23-hour day.
        QVERIFY(passes(DateFilterOption::yesterday, at(2026, 3, 30, 9, 0), at(2026, 3, 29, 23, 30)));
        QVERIFY(passes(DateFilterOption::yesterday, at(2026, 3, 30, 9, 0), at(2026, 3, 29, 0, 0)));
    }

    void searchAgreesWithCaseInsensitiveContains()
    {
        // Search must agree with case-insensitive QString::contains on these inputs. They include
        // an empty haystack, brackets that must carry no pattern meaning, a lone space and
        // accented capitals.
        const QStringList haystacks{QStringLiteral("Hello World"),
                                    QStringLiteral("héllo WORLD"),
                                    QStringLiteral("aBc"),
                                    QStringLiteral("ÉCOLE école"),
                                    QString(),
                                    QStringLiteral("a[b]c {}"),
                                    QStringLiteral("wo")};
        const QStringList needles{QStringLiteral("wor"), QStringLiteral("LLO"), QStringLiteral("ab"),
                                  QStringLiteral("é"),   QStringLiteral("ÉCO"), QStringLiteral("zz"),
                                  QStringLiteral("[B]"), QStringLiteral(" "),   QStringLiteral("world!")};
        for (const QString& h : haystacks) {
            for (const QString& n : needles) {
                QVERIFY2(DeckFilter::Search(n).in(h) == h.contains(n, Qt::CaseInsensitive),
                         qPrintable(QStringLiteral("%1 in %2").arg(n, h)));
            }
        }
    }

    void searchComparesComposedForms_data()
    {
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("found");
        // The same café written with a separate combining accent and with the precomposed letter.
        const QString decomposed = QStringLiteral("Cafe\u0301 au lait");
        const QString composed = QStringLiteral("Caf\u00e9 au lait");
        // These rows expect query and text to be brought to one composed form before a
        // case-insensitive contains. So "Cafe" never finds a café whose accent composes onto the
        // e, while a mark that composes with nothing, as in the surrogate-pair row, leaves the
        // base letter findable.
        QTest::newRow("composed needle, decomposed text")
            << QStringLiteral("Caf\u00e9") << decomposed << true;
        QTest::newRow("decomposed needle, composed text") << QStringLiteral("cafe\u0301") << composed << true;
        QTest::newRow("other case") << QStringLiteral("CAF\u00c9") << decomposed << true;
        QTest::newRow("no diacritic, decomposed text") << QStringLiteral("Cafe") << decomposed << false;
        QTest::newRow("no diacritic, composed text") << QStringLiteral("Cafe") << composed << false;
        QTest::newRow("plain text after the mark") << QStringLiteral("au") << decomposed << true;
        // The first e is followed by the accent and does not match, so the search must go on to
        // the plain e later in the text.
        QTest::newRow("a later match without a mark")
            << QStringLiteral("e") << QStringLiteral("Cafe\u0301 and tea") << true;
        // Every script: the same normalisation of query and text, case folded, diacritics kept.
        const QString hangulDecomposed = QStringLiteral("\u1112\u1161\u11AB\u1100\u1173\u11AF"); // 한글
        QTest::newRow("decomposed Hangul finds itself") << hangulDecomposed << hangulDecomposed << true;
        QTest::newRow("composed Hangul, decomposed text")
            << QStringLiteral("\uD55C\uAE00") << hangulDecomposed << true;
        QTest::newRow("decomposed Hangul, composed text")
            << QStringLiteral("\u1112\u1161\u11AB") << QStringLiteral("\uD55C\uAE00 text") << true;
        // Composed syllables are compared whole, so a syllable missing its final consonant is not
        // found inside the full one.
        QTest::newRow("Hangul syllable without its last consonant")
            << QStringLiteral("\uD558") << QStringLiteral("\uD55C\uAE00") << false;
        QTest::newRow("compatibility ideograph finds itself")
            << QStringLiteral("\uF900\u5B57") << QStringLiteral("\uF900\u5B57 note") << true;
        QTest::newRow("unified ideograph, compatibility text")
            << QStringLiteral("\u8C48") << QStringLiteral("\uF900 note") << true;
        QTest::newRow("ASCII, Kelvin sign in the text")
            << QStringLiteral("300 k") << QStringLiteral("300 \u212A") << true;
        QTest::newRow("ASCII, Greek question mark in the text")
            << QStringLiteral("a;b") << QStringLiteral("a\u037Eb") << true;
        QTest::newRow("Kelvin sign, ASCII text")
            << QStringLiteral("\u212A") << QStringLiteral("300 k") << true;
        QTest::newRow("Hindi finds itself")
            << QStringLiteral("\u0928\u092E\u0938\u094D\u0924\u0947")
            << QStringLiteral("\u0928\u092E\u0938\u094D\u0924\u0947 \u0926\u0941\u0928\u093F\u092F\u093E")
            << true;
        QTest::newRow("Hindi with a nukta, composed query")
            << QStringLiteral("\u0929") << QStringLiteral("\u0928\u093C") << true;
        QTest::newRow("Hindi, no match") << QStringLiteral("\u0915\u0916")
                                         << QStringLiteral("\u0928\u092E\u0938\u094D\u0924\u0947") << false;
        // The two marks are in different orders in query and text but must still match once
        // normalised.
        QTest::newRow("marks out of order")
            << QStringLiteral("a\u0323\u0302") << QStringLiteral("xa\u0302\u0323y") << true;
        QTest::newRow("mark after a surrogate pair")
            << QStringLiteral("\U0001D400") << QStringLiteral("\U0001D400\u0301") << true;
    }
    void searchComparesComposedForms()
    {
        QFETCH(QString, needle);
        QFETCH(QString, field);
        QFETCH(bool, found);
        QCOMPARE(DeckFilter::Search(needle).in(field), found);
        // A clip remembers whether its text is composed: the second search, and a search for another text,
        // answer as the first.
        const auto item =
            std::make_shared<DeckItem>(DeckItem::Attributes{.id = QUuid::createUuid(),
                                                            .contentHash = QStringLiteral("h"),
                                                            .previewText = field,
                                                            .rawText = field + QStringLiteral(" and more"),
                                                            .createdAt = QDateTime::currentDateTimeUtc()});
        // Two passes exercise both the first computation and the remembered result. The second
        // needle appears only in the raw text, so the raw field must be searched as well.
        for (int pass = 0; pass < 2; ++pass) {
            QCOMPARE(DeckFilter::searchMatches(*item, needle), found);
            QVERIFY(DeckFilter::searchMatches(*item, QStringLiteral("and more")));
        }
    }

    void narrows()
    {
        const auto with = [](const QString& text, bool pinned = false) {
            DeckFilter f;
            f.searchText = text;
            f.showPinnedOnly = pinned;
            return f;
        };
        // One filter narrows another when its search text contains the other's text: empty is
        // narrowed by anything, and equal text counts.
        QVERIFY(with(QStringLiteral("ab")).narrows(with(QStringLiteral("a"))));
        QVERIFY(with(QStringLiteral("xaby")).narrows(with(QStringLiteral("ab"))));
        QVERIFY(with(QStringLiteral("a")).narrows(with(QString())));
        QVERIFY(with(QStringLiteral("a")).narrows(with(QStringLiteral("a"))));
        QVERIFY(!with(QStringLiteral("a")).narrows(with(QStringLiteral("ab"))));
        QVERIFY(!with(QStringLiteral("ac")).narrows(with(QStringLiteral("ab"))));
        // A different pinned-only flag blocks narrowing in either direction, even when the text
        // would qualify.
        QVERIFY(!with(QStringLiteral("ab"), true).narrows(with(QStringLiteral("a"))));
        QVERIFY(!with(QStringLiteral("ab")).narrows(with(QStringLiteral("a"), true)));
    }

    void sourceApps()
    {
        const DeckItemList items{make({.preview = QStringLiteral("1"), .app = QStringLiteral("Safari")}),
                                 make({.preview = QStringLiteral("2"), .app = QStringLiteral("Notes")}),
                                 make({.preview = QStringLiteral("3"), .app = QStringLiteral("Safari")}),
                                 make({.preview = QStringLiteral("4"), .app = QStringLiteral("alpha")}),
                                 make({.preview = QStringLiteral("5"), .app = QStringLiteral("Zed")})};
        // Names come back once each and sorted by code point: capitalised names precede the
        // lowercase one.
        QCOMPARE(DeckFilter::availableSourceApps(items),
                 (QStringList{QStringLiteral("Notes"), QStringLiteral("Safari"), QStringLiteral("Zed"),
                              QStringLiteral("alpha")}));
        // fromRawValue needs the exact display string, case included, and returns an empty
        // optional otherwise.
        QCOMPARE(DateFilterOptions::fromRawValue(QStringLiteral("Last 7 Days")), DateFilterOption::last7Days);
        QVERIFY(!DateFilterOptions::fromRawValue(QStringLiteral("last 7 days")));
    }
};

// Runs without a GUI application. The moc include is needed because the Q_OBJECT class is defined
// in this .cpp.
QTEST_GUILESS_MAIN(tst_DeckFilter)
#include "tst_DeckFilter.moc"
