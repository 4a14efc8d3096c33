/*
 * Exercises the top control bar view model against a real deck cache backed by an in-memory store.
 * It covers the filter label and menu titles, the chip row with its counts and active marker, and
 * the new-board form. Each test builds a BarFixture, which wires the deck to the store and the bar
 * to the deck. The test then drives the bar, or the deck's filters directly, and reads the bar's
 * text back. The fixture's copy helper advances the test clock before stamping each clip, so every
 * clip gets a later creation time than the one before.
 */
#include "TestSupport.h"
#include "deck/DeckCacheManager.h"
#include "drawer/TopControlBarViewModel.h"
#include "model/ContentHash.h"
#include "model/Pinboard.h"
#include "storage/MemoryStoreContext.h"

#include <QtTest>

// Members are constructed in declaration order, so env and store exist before deck, and deck
// before bar. configure runs in the constructor body, after bar has already been built from deck.
struct BarFixture {
    BarFixture()
        : deck(*env.media, env.settings(), env.statistics())
        , bar(deck)
    {
        deck.configure(&store);
    }
    DeckItemPtr copy(const QString& text, const QString& app = {}, DeckItemKind kind = DeckItemKind::text)
    {
        // One clock step per copy means no two clips in a test share a createdAt.
        env.clock.advance(1);
        // The content hash is derived from the text, so copying the same text twice would give two
        // items with equal hashes.
        auto item = std::make_shared<DeckItem>(DeckItem::Attributes{.id = QUuid::createUuid(),
                                                                    .contentHash = ContentHash::sha256(text),
                                                                    .kind = kind,
                                                                    .previewText = text,
                                                                    .sourceAppName = app,
                                                                    .createdAt = env.clock.now()});
        // upsertItem is what makes the clip visible to the bar's counts and source-app list.
        deck.upsertItem(item);
        return item;
    }
    // Flattens the chips into one comparable string. Each chip becomes its label, its count and a
    // trailing asterisk when active, joined by " | ", for example "All 3* | 📌 Pinned 1".
    QString chipLine() const
    {
        QStringList parts;
        for (const QVariant& chip : bar.chips()) {
            const QVariantMap map = chip.toMap();
            parts << QStringLiteral("%1 %2%3")
                         .arg(map["label"].toString())
                         .arg(map["count"].toInt())
                         .arg(map["active"].toBool() ? "*" : "");
        }
        return parts.join(QStringLiteral(" | "));
    }

    TestEnvironment env;
    MemoryStoreContext store;
    DeckCacheManager deck;
    TopControlBarViewModel bar;
};

class tst_TopControlBarViewModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void filterLabelAndMenus()
    {
        BarFixture f;
        // With no kind, date or app selected, the label falls back to the generic word.
        QCOMPARE(f.bar.filterLabel(), QStringLiteral("Filters"));
        QVERIFY(!f.bar.hasActiveFilter());
        QVERIFY(f.bar.sourceApps().isEmpty()); // no application submenu
        // Kind indices follow the order returned by kindNames(), checked at the end of this test:
        // 4 is Image and 2 is Url. Date index 1 is Today in dateFilters().
        f.bar.selectKind(4);                   // image
        f.bar.selectDateFilter(1);
        // Kind and date are joined with ", ", kind first.
        QCOMPARE(f.bar.filterLabel(), QStringLiteral("Image, Today"));
        QVERIFY(f.bar.hasActiveFilter());
        QCOMPARE(f.bar.typeMenuTitle(), QStringLiteral("Type: Image"));
        QCOMPARE(f.bar.dateMenuTitle(), QStringLiteral("Date: Today"));
        f.bar.selectKind(2);
        // Selecting another kind replaces the first one; the date stays.
        QCOMPARE(f.bar.filterLabel(), QStringLiteral("Url, Today"));
        // These filters are set on the deck directly, to show what resetFilters leaves untouched.
        f.deck.filters().setSearchText(QStringLiteral("x"));
        f.deck.filters().setShowPinnedOnly(true);
        f.bar.resetFilters();
        QCOMPARE(f.bar.filterLabel(), QStringLiteral("Filters"));
        QVERIFY(!f.bar.hasActiveFilter());
        // The reset leaves search, pinned-only and board alone.
        QCOMPARE(f.deck.filters().current().searchText, QStringLiteral("x"));
        QVERIFY(f.deck.filters().current().showPinnedOnly);

        // The copy makes Safari a known source app before it is selected. With only an app filter
        // active, the label is the app name alone.
        f.copy(QStringLiteral("a"), QStringLiteral("Safari"));
        f.bar.selectSourceApp(QStringLiteral("Safari"));
        QCOMPARE(f.bar.filterLabel(), QStringLiteral("Safari"));
        QCOMPARE(f.bar.appMenuTitle(), QStringLiteral("App: Safari"));
        QCOMPARE(f.bar.kindNames(), (QStringList{"Text", "Code", "Url", "Color", "Image", "File"}));
        QCOMPARE(f.bar.dateFilters(),
                 (QStringList{"Any", "Today", "Yesterday", "Last 7 Days", "Last 30 Days"}));
    }

    void chips()
    {
        BarFixture f;
        f.copy(QStringLiteral("one"));
        const DeckItemPtr pinned = f.copy(QStringLiteral("two"));
        f.copy(QStringLiteral("three"));
        f.deck.togglePin(pinned);
        // The pinned clip is also put on the board, so Pinned and Work each count 1 and All counts
        // 3.
        const PinboardPtr work = f.deck.createBoard(QStringLiteral("Work"), QStringLiteral("💼"));
        f.deck.putOnBoard(pinned, work);
        // Counts are over the whole deck, also while a filter hides clips.
        f.deck.filters().setSearchText(QStringLiteral("one"));
        // The search "one" matches a single clip, yet All still counts 3 and is the active chip.
        QCOMPARE(f.chipLine(), QStringLiteral("All 3* | 📌 Pinned 1 | 💼 Work 1"));

        const QString id = work->id().toString(QUuid::WithoutBraces);
        // Board chips are addressed by the kind string "board" plus the board id without braces.
        // The pinned and all chips take an empty id.
        f.bar.pressChip(QStringLiteral("board"), id);
        QCOMPARE(f.chipLine(), QStringLiteral("All 3 | 📌 Pinned 1 | 💼 Work 1*"));
        f.bar.pressChip(QStringLiteral("board"), id); // again: back to all clips
        QCOMPARE(f.chipLine(), QStringLiteral("All 3* | 📌 Pinned 1 | 💼 Work 1"));
        f.bar.pressChip(QStringLiteral("board"), id);
        // Pressing pinned while a board is active moves the marker: in every line checked here,
        // exactly one chip carries the asterisk.
        f.bar.pressChip(QStringLiteral("pinned"), {});
        QCOMPARE(f.chipLine(), QStringLiteral("All 3 | 📌 Pinned 1* | 💼 Work 1"));
        f.bar.pressChip(QStringLiteral("all"), {});
        QCOMPARE(f.chipLine(), QStringLiteral("All 3* | 📌 Pinned 1 | 💼 Work 1"));

        // Deleting the active board returns to all clips; its clips stay, without a board.
        f.bar.pressChip(QStringLiteral("board"), id);
        // The board id is passed as text, in the same brace-less form the chips use.
        f.bar.deleteBoard(id);
        QCOMPARE(f.chipLine(), QStringLiteral("All 3* | 📌 Pinned 1"));
        QVERIFY(!pinned->pinboardID());

        // Typing changes nothing in the bar; a copy or a pin changes the counts just read.
        QSignalSpy changed(&f.bar, &TopControlBarViewModel::changed);
        f.deck.filters().setSearchText(QStringLiteral("on"));
        QCOMPARE(changed.count(), 0);
        const DeckItemPtr four = f.copy(QStringLiteral("four"), QStringLiteral("Notes"));
        f.deck.togglePin(four);
        // The new clip adds one to All, and its pin adds one to Pinned.
        QCOMPARE(f.chipLine(), QStringLiteral("All 4* | 📌 Pinned 2"));
        QVERIFY(f.bar.sourceApps().contains(QStringLiteral("Notes")));
        // The check is ">= 2" rather than an exact count, because the copy and the pin may each
        // emit more than once.
        QVERIFY(changed.count() >= 2);
    }

    void newBoardForm()
    {
        BarFixture f;
        // Defaults of the form before any edit.
        QCOMPARE(f.bar.newBoardEmoji(), QStringLiteral("🔑"));
        QCOMPARE(f.bar.newBoardColor(), QStringLiteral("#BF5AF2"));
        QCOMPARE(TopControlBarViewModel::curatedEmojis().size(), 28);
        // The expected entry includes the variation selector, so an emoji compared without it
        // would not match.
        QCOMPARE(TopControlBarViewModel::curatedEmojis().at(8), QStringLiteral("⭐\uFE0F"));
        QCOMPARE(TopControlBarViewModel::curatedColors().size(), 6);
        f.bar.setShowingNewBoardSheet(true);
        // A title made only of spaces counts as empty, so canCreateBoard is false and createBoard
        // refuses and returns false.
        f.bar.setNewBoardTitle(QStringLiteral("   "));
        QVERIFY(!f.bar.canCreateBoard());
        QVERIFY(!f.bar.createBoard());
        // Surrounding spaces are trimmed before the board is stored, as the title check below
        // shows.
        f.bar.setNewBoardTitle(QStringLiteral("  Work  "));
        f.bar.setNewBoardEmoji(QStringLiteral("🚀"));
        f.bar.setNewBoardColor(QStringLiteral("#30D158"));
        QVERIFY(f.bar.createBoard());
        QCOMPARE(f.deck.boards().size(), 1);
        QCOMPARE(f.deck.boards().first()->title(), QStringLiteral("Work"));
        QCOMPARE(f.deck.boards().first()->emoji(), QStringLiteral("🚀"));
        QCOMPARE(f.deck.boards().first()->badgeColorHex(), QStringLiteral("#30D158"));
        // The form closes with an empty title; emoji and colour stay for the next board.
        QVERIFY(!f.bar.showingNewBoardSheet());
        QVERIFY(f.bar.newBoardTitle().isEmpty());
        QCOMPARE(f.bar.newBoardEmoji(), QStringLiteral("🚀"));
        QCOMPARE(f.bar.newBoardColor(), QStringLiteral("#30D158"));
    }
};

QTEST_GUILESS_MAIN(tst_TopControlBarViewModel)
#include "tst_TopControlBarViewModel.moc"
