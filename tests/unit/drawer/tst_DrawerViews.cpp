/*
 * Puts the drawer's QML views on screen over a DeckCacheManager in memory and checks what they
 * show and do. The checks cover: the empty, no-result and empty-board states; the card row
 * matching the model after changes made while hidden; clicks and right-click menus on cards; wheel
 * scrolling; the filter menu; key caps; text shaping; top bar labels; and the new-board form.
 * ViewFixture wires the parts in the order they depend on each other: the deck is configured, the
 * router is handed to the panel, the view models are set, and then the geometry is fixed and the
 * window shown. Tests add items through copy() and then poll with QTRY macros, because the QML
 * side updates asynchronously. reshow() swaps in fresh view models, so a test can install its own
 * paste and dismiss actions.
 */
#include "QuickSupport.h"
#include "TestSupport.h"
#include "deck/DeckCacheManager.h"
#include "drawer/DeckDrawerViewModel.h"
#include "drawer/DeckKeyRouter.h"
#include "drawer/DeckPanel.h"
#include "drawer/TopControlBarViewModel.h"
#include "model/ContentHash.h"
#include "model/Pinboard.h"
#include "storage/MemoryStoreContext.h"
#include "theme/DeckTheme.h"

#include <QGlyphRun>
#include <QQuickItem>
#include <QTextLayout>
#include <QtTest>

namespace {
// Visible on screen: the item and all its ancestors.
bool shown(QQuickItem* item)
{
    // isVisible already takes the ancestors' visibility into account; the opacity test also
    // catches an item faded out by its own opacity. A null item counts as not shown, so a failed
    // lookup makes the check fail rather than crash.
    return item && item->isVisible() && item->opacity() > 0;
}
} // namespace

// The drawer's views on the offscreen platform, over a deck in memory.
struct ViewFixture {
    // Members are initialised in declaration order: env, store, deck, panel, router. That order
    // puts env ahead of deck and panel, and panel ahead of the router whose focusSearch lambda
    // calls it through this.
    ViewFixture()
        : deck(*env.media, env.settings(), env.statistics())
        , panel(&env.settings())
        , router(deck, env.notifications,
                 {.hide = [this] { ++hides; }, .focusSearch = [this] { panel.focusSearchField(); }})
    {
        deck.configure(&store);
        panel.setKeyRouter(&router);
        // The first model gets empty Actions; tests that count pastes install their own through
        // reshow().
        model =
            std::make_unique<DeckDrawerViewModel>(deck, env.notifications, DeckDrawerViewModel::Actions{});
        model->setPayloadReader(env.media.get());
        bar = std::make_unique<TopControlBarViewModel>(deck);
        panel.setBarModel(bar.get());
        panel.setViewModel(model.get());
        // The fixed size makes the number of cards that fit in the row the same on every run, and
        // later checks expect at least five of them on screen.
        panel.setGeometry(0, 0, 1400, 340);
        panel.setSlide(0);
        panel.show();
    }

    void copy(const QString& text, DeckItemKind kind = DeckItemKind::text,
              const std::optional<QString>& payload = std::nullopt)
    {
        // Advancing the clock first gives each item a creation time after the previous item's. The
        // hash comes from the text, so copying the same text again yields the same contentHash.
        env.clock.advance(1);
        deck.upsertItem(
            std::make_shared<DeckItem>(DeckItem::Attributes{.id = QUuid::createUuid(),
                                                            .contentHash = ContentHash::sha256(text),
                                                            .kind = kind,
                                                            .previewText = text,
                                                            .rawText = text,
                                                            .payloadFilename = payload,
                                                            .createdAt = env.clock.now()}));
    }
    void type(const QString& text)
    {
        for (const QChar c : text) {
            // toLatin1 gives 0 for characters outside Latin-1, so type() suits plain ASCII titles
            // only.
            QTest::keyClick(&panel, c.toLatin1());
        }
    }
    static QPoint centre(const QQuickItem* item) { return sceneCentre(item); }
    // The open menu of the window (or nullptr) and its lines: entry texts, "-" for separators.
    QObject* openMenu() const
    {
        // Menus are recognised by class name and by their opened property rather than by C++ type;
        // the first opened one among the content item's descendants is returned.
        for (QObject* object : panel.contentItem()->findChildren<QObject*>()) {
            if (object->inherits("QQuickMenu") && object->property("opened").toBool()) {
                return object;
            }
        }
        return nullptr;
    }
    static QStringList menuLines(QObject* menu)
    {
        QStringList lines;
        // count and itemAt are reached through the meta-object as the menu's QML property and
        // method.
        const int count = menu->property("count").toInt();
        for (int i = 0; i < count; ++i) {
            QQuickItem* item = nullptr;
            QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, i));
            // A submenu's title doubles its "&" so that it is not taken for a mnemonic.
            lines << (item->inherits("QQuickMenuSeparator") ? QStringLiteral("-")
                                                            : item->property("text").toString().replace(
                                                                  QStringLiteral("&&"), QStringLiteral("&")));
        }
        return lines;
    }
    QQuickItem* find(const QString& name) const { return panel.rootObject()->findChild<QQuickItem*>(name); }
    // The texts of the cards the row draws inside its bounds, left to right.
    QStringList cardsOnScreen() const
    {
        // Cards are keyed by their left edge in row coordinates, so the QMap's sorted keys yield
        // left-to-right order.
        QQuickItem* row = find(QStringLiteral("cardRow"));
        QMap<qreal, QString> cards;
        for (QQuickItem* frame : all(QStringLiteral("cardFrame"))) {
            // The frame's parent is the card delegate, which carries previewText.
            QQuickItem* card = frame->parentItem();
            if (!shown(card) || !shown(frame)) {
                continue;
            }
            const QRectF place = card->mapRectToItem(row, QRectF(0, 0, card->width(), card->height()));
            // A card that is only partly inside still counts. For example, one spanning x = -50 to
            // 150 counts, while one whose left edge equals the row's width does not.
            if (place.right() > 0 && place.left() < row->width()) {
                cards.insert(place.left(), card->property("previewText").toString());
            }
        }
        return cards.values();
    }
    // What the first `count` cards must show: the deck as the drawer's model has it.
    QStringList deckFront(qsizetype count) const
    {
        QStringList texts;
        // mid clips to the list's length, so asking for more than the model holds returns every
        // item.
        for (const DeckItemPtr& item : model->items().mid(0, count)) {
            texts.append(item->previewText());
        }
        return texts;
    }
    // A new showing: fresh view models, as the application makes them, and the window back on screen.
    void reshow(DeckDrawerViewModel::Actions actions = {})
    {
        // Hiding first makes the swap happen while the window is off screen, as between two
        // showings.
        panel.hide();
        auto fresh = std::make_unique<DeckDrawerViewModel>(deck, env.notifications, std::move(actions));
        fresh->setPayloadReader(env.media.get());
        // Unlike the constructor, reshow also hands the model the settings.
        fresh->setSettings(&env.settings());
        auto freshBar = std::make_unique<TopControlBarViewModel>(deck);
        panel.setBarModel(freshBar.get());
        panel.setViewModel(fresh.get());
        // The panel is given the new models before the move assignments destroy the old ones, so
        // it never points at a destroyed model.
        model = std::move(fresh);
        bar = std::move(freshBar);
        panel.show();
    }
    QList<QQuickItem*> all(const QString& name) const { return itemsNamed(panel.rootObject(), name); }
    // The items of that name as the row shows them, left to right.
    QList<QQuickItem*> leftToRight(const QString& name) const
    {
        QList<QQuickItem*> list = all(name);
        std::sort(list.begin(), list.end(), [](QQuickItem* a, QQuickItem* b) {
            // Items are ordered by the scene x of their own origin.
            return a->mapToScene({0, 0}).x() < b->mapToScene({0, 0}).x();
        });
        return list;
    }

    // Destruction runs in reverse order, so the view models go first and the router and panel go
    // before the deck, store and env they use.
    TestEnvironment env;
    MemoryStoreContext store;
    DeckCacheManager deck;
    DeckPanel panel;
    DeckKeyRouter router;
    // Counts the router's hide callback; newBoardForm expects Escape inside the form to leave it
    // at zero.
    int hides = 0;
    std::unique_ptr<DeckDrawerViewModel> model;
    std::unique_ptr<TopControlBarViewModel> bar;
};

class tst_DrawerViews : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void themeFollowsTheSettings()
    {
        ViewFixture f;
        // The theme hangs off the panel's QML engine. It starts dark under the default settings
        // and turns light as soon as the setting changes, without waiting.
        DeckTheme* theme = DeckTheme::of(*f.panel.engine());
        QVERIFY(theme);
        QVERIFY(!theme->isLight());
        f.env.settings().setThemeMode(AppThemeMode::light);
        QVERIFY(theme->isLight());
    }

    void contentStates()
    {
        ViewFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
        // Each state shows its own item and hides the others. An empty deck shows emptyDeck; a
        // deck with items shows cardRow; a search with no match shows noResults; an active board
        // with no items shows emptyBoard.
        QTRY_VERIFY(shown(f.find("emptyDeck")));
        QVERIFY(!shown(f.find("cardRow")));
        f.copy(QStringLiteral("hello"));
        QTRY_VERIFY(shown(f.find("cardRow")));
        QVERIFY(!shown(f.find("emptyDeck")));
        f.deck.filters().setSearchText(QStringLiteral("zzz"));
        QTRY_VERIFY(shown(f.find("noResults")));
        f.deck.filters().setSearchText(QString());
        const PinboardPtr board = f.deck.createBoard(QStringLiteral("Work"));
        f.deck.filters().setActivePinboardID(board->id());
        QTRY_VERIFY(shown(f.find("emptyBoard")));
        QVERIFY(!shown(f.find("noResults")) && !shown(f.find("cardRow")) && !shown(f.find("emptyDeck")));
    }

    void rowShowsTheDeckAfterChangesWhileHidden()
    {
        ViewFixture f;
        // Twelve items are more than the row shows at once, so the check below compares only the
        // visible prefix with the front of the model.
        for (int i = 1; i <= 12; ++i) {
            f.copy(QStringLiteral("clip %1").arg(i));
        }
        QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
        QTRY_VERIFY(!f.cardsOnScreen().isEmpty());
        QCOMPARE(f.cardsOnScreen(), f.deckFront(f.cardsOnScreen().size()));
        for (int round = 0; round < 6; ++round) {
            f.panel.hide();
            // While hidden: new copies, a re-copy, deletions, as a day of use brings them.
            for (int i = 0; i < 3; ++i) {
                f.copy(QStringLiteral("round %1 copy %2").arg(round).arg(i));
            }
            // Re-copies an earlier text ("clip 3" in round 0, up to "clip 8" in round 5), then
            // deletes the second item and the last.
            f.copy(QStringLiteral("clip %1").arg(3 + round));
            f.deck.deleteItem(f.deck.items().at(1));
            f.deck.deleteItem(f.deck.items().last());
            // A short wait lets queued updates arrive while the window is still hidden.
            QTest::qWait(20);
            f.reshow();
            QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
            QTest::qWait(50);
            const QStringList onScreen = f.cardsOnScreen();
            // With the fixed geometry, at least five cards must be drawn.
            QVERIFY(onScreen.size() >= 5);
            QCOMPARE(onScreen, f.deckFront(onScreen.size()));
            // The fresh model's first item is the same object as the deck's first item.
            QCOMPARE(f.model->items().first(), f.deck.items().first());
        }
    }

    void hiddenImageButtonsDoNotPaste()
    {
        ViewFixture f;
        // With previews off, each image card is covered by a privacy panel that has reveal and
        // show-all buttons.
        f.env.settings().setShowImagePreviews(false);
        f.copy(QStringLiteral("Screenshot / Image"), DeckItemKind::image,
               f.env.media->writeImageData(filledPng(40, 30, Qt::red)).value->payloadFilename);
        f.copy(QStringLiteral("Screenshot / Image 2"), DeckItemKind::image,
               f.env.media->writeImageData(filledPng(40, 30, Qt::green)).value->payloadFilename);
        int pastes = 0;
        f.reshow({.paste = [&](const DeckItemPtr&, bool) { ++pastes; }, .dismiss = [](bool) {}});
        QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
        QTRY_COMPARE(f.all("privacyPanel").size(), 2);
        const auto panels = [&] { return f.leftToRight(QStringLiteral("privacyPanel")); };
        QQuickItem* reveal = panels().first()->findChild<QQuickItem*>(QStringLiteral("revealButton"));
        QVERIFY(reveal);
        // Reveal affects only the leftmost card.
        QTest::mouseClick(&f.panel, Qt::LeftButton, {}, f.centre(reveal));
        // This card shows its picture; the other stays private, and nothing was pasted.
        QTRY_VERIFY(!shown(panels().first()));
        QVERIFY(shown(panels().last()));
        QCOMPARE(pastes, 0);
        // Show-all turns the setting on, so the remaining panel disappears as well.
        QQuickItem* showAll = panels().last()->findChild<QQuickItem*>(QStringLiteral("showAllButton"));
        QTest::mouseClick(&f.panel, Qt::LeftButton, {}, f.centre(showAll));
        QTRY_VERIFY(f.env.settings().showImagePreviews());
        QTRY_VERIFY(!shown(panels().last()));
        QCOMPARE(pastes, 0);
        // A click on the card itself still pastes it.
        QTest::mouseClick(&f.panel, Qt::LeftButton, {}, f.centre(f.all("cardFrame").first()));
        QTRY_COMPARE(pastes, 1);
    }

    // A click anywhere on a text card pastes it, on its body too; a click that closes an open menu only
    // closes it.
    void clicksOnACard()
    {
        ViewFixture f;
        QStringList lines;
        for (int i = 0; i < 40; ++i) {
            lines << QStringLiteral("line %1 of a long text").arg(i);
        }
        f.copy(lines.join(u'\n'));
        f.copy(QStringLiteral("let answer = 42"), DeckItemKind::code);
        int pastes = 0;
        f.reshow({.paste = [&](const DeckItemPtr&, bool) { ++pastes; }, .dismiss = [](bool) {}});
        QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
        QTRY_COMPARE(f.all("cardFrame").size(), 2);
        const auto frames = [&] { return f.leftToRight(QStringLiteral("cardFrame")); };
        // The middle of a card is its body.
        for (QQuickItem* frame : frames()) {
            QQuickItem* text = frame->findChild<QQuickItem*>(QStringLiteral("cardText"));
            QVERIFY(text);
            // Each frame's centre must fall inside the item two levels above cardText, so the
            // centre clicks below land on the card body.
            const QPointF middle = frame->mapToScene({frame->width() / 2, frame->height() / 2});
            const QRectF body = text->parentItem()->parentItem()->mapRectToScene(QRectF(
                0, 0, text->parentItem()->parentItem()->width(), text->parentItem()->parentItem()->height()));
            QVERIFY(body.contains(middle));
        }
        QTest::mouseClick(&f.panel, Qt::LeftButton, {}, f.centre(frames().first()));
        QTRY_COMPARE(pastes, 1);
        QTest::mouseClick(&f.panel, Qt::LeftButton, {}, f.centre(frames().last()));
        QTRY_COMPARE(pastes, 2);

        // A right click opens the menu. The left click on the other card only closes it, and the
        // wait gives a stray paste time to show up before the count is checked.
        QTest::mouseClick(&f.panel, Qt::RightButton, {}, f.centre(frames().first()));
        QTRY_VERIFY(f.openMenu());
        QTest::mouseClick(&f.panel, Qt::LeftButton, {}, f.centre(frames().last()));
        QTRY_VERIFY(!f.openMenu());
        QTest::qWait(300);
        QCOMPARE(pastes, 2);
        // The next click pastes again.
        QTest::mouseClick(&f.panel, Qt::LeftButton, {}, f.centre(frames().last()));
        QTRY_COMPARE(pastes, 3);
    }

    void verticalWheelScrollsTheRow()
    {
        ViewFixture f;
        for (int i = 1; i <= 20; ++i) {
            f.copy(QStringLiteral("clip %1").arg(i));
        }
        QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
        auto* row = f.find("cardRow");
        // All twenty items are in the row's model before scrolling starts.
        QTRY_VERIFY(row->property("count").toInt() == 20);
        const auto offset = [&] {
            // The offset is measured from originX, since contentX need not start at 0.
            return row->property("contentX").toReal() - row->property("originX").toReal();
        };
        QCOMPARE(offset(), 0.0);
        const QPoint inside = f.centre(row);
        const auto wheel = [&](QPoint pixels, QPoint angle) {
            QWheelEvent event(inside, f.panel.mapToGlobal(inside), pixels, angle, Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(&f.panel, &event);
        };
        // A notch of the wheel towards the user moves the row on (15 degrees × 4); away from the user, back.
        wheel({}, {0, -120});
        QTRY_COMPARE(offset(), 60.0);
        wheel({}, {0, -120});
        QTRY_COMPARE(offset(), 120.0);
        wheel({}, {0, 120});
        QTRY_COMPARE(offset(), 60.0);
        // A trackpad's pixels count 2.5 times; never past the start.
        wheel({0, 10}, {0, 80});
        QTRY_COMPARE(offset(), 35.0);
        // 1200 units would move 600 pixels back, but the offset stops at 0.
        wheel({}, {0, 1200});
        QTRY_COMPARE(offset(), 0.0);
        // Nor past the end.
        for (int i = 0; i < 100; ++i) {
            wheel({}, {0, -120});
        }
        const qreal end = row->property("contentWidth").toReal() - row->width();
        // A hundred notches move past any end, so the offset stops at contentWidth minus the row's
        // width.
        QTRY_COMPARE(offset(), end);
    }

    void filterMenuOffersApplicationsOnlyWhenThereAreAny()
    {
        ViewFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
        // The menu's lines as it opens, then closed again.
        const auto openFilterMenu = [&] {
            QTest::mouseClick(&f.panel, Qt::LeftButton, {}, f.centre(f.find("filterButton")));
            QStringList lines;
            if (QTest::qWaitFor([&] { return f.openMenu() != nullptr; })) {
                lines = f.menuLines(f.openMenu());
                QTest::keyClick(&f.panel, Qt::Key_Escape);
                (void)QTest::qWaitFor([&] { return f.openMenu() == nullptr; });
            }
            return lines;
        };
        QCOMPARE(openFilterMenu().mid(0, 2), (QStringList{"Type: Any", "Date: Any"}));
        // An item with a source application name makes the "App: All" line appear between Type and
        // Date.
        f.deck.upsertItem(
            std::make_shared<DeckItem>(DeckItem::Attributes{.id = QUuid::createUuid(),
                                                            .contentHash = QStringLiteral("b"),
                                                            .previewText = QStringLiteral("b"),
                                                            .sourceAppName = QStringLiteral("Firefox"),
                                                            .createdAt = f.env.clock.now()}));
        QCOMPARE(openFilterMenu().mid(0, 3), (QStringList{"Type: Any", "App: All", "Date: Any"}));
    }

    void keyCapOnTheFirstNineCardsOnly()
    {
        ViewFixture f;
        for (int i = 10; i >= 1; --i) {
            f.copy(QStringLiteral("clip %1").arg(i));
        }
        QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
        auto* row = f.find("cardRow");
        QTRY_VERIFY(row && row->property("count").toInt() == 10);
        // Make every card exist, then read the key caps by the card's index.
        row->setProperty("cacheBuffer", 5000);
        QTRY_COMPARE(f.all("keyCap").size(), 10);
        QMap<int, bool> capShown;
        for (QQuickItem* cap : f.all("keyCap")) {
            QQuickItem* card = cap;
            // Walks up to the delegate, recognised by its kind property, whose index is the card's
            // position.
            while (card && !card->property("kind").isValid()) {
                card = card->parentItem();
            }
            QVERIFY(card);
            capShown[card->property("index").toInt()] = cap->isVisible();
        }
        // Indexes are zero-based and labels one-based: index 8 shows "Ctrl+9", and index 9 has no
        // cap.
        QCOMPARE(capShown.value(8), true);
        QCOMPARE(capShown.value(9), false);
        QCOMPARE(f.model->keyCapText(8), QStringLiteral("Ctrl+9"));
    }

    // Text and code cards shape every script (emoji sequences, flags, skin tones, joined Arabic letters)
    // and draw no programming ligature: "->" is the same two glyphs as "-" and ">" apart.
    void cardsShapeEveryScriptWithoutLigatures_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("glyphs");
        QTest::newRow("family") << QStringLiteral("👨‍👩‍👧‍👦") << 1;
        QTest::newRow("flag") << QStringLiteral("🇫🇷") << 1;
        QTest::newRow("skin tone") << QStringLiteral("👍🏽") << 1;
        QTest::newRow("Arabic") << QStringLiteral("بيت") << -1; // joined: not the letters' isolated forms
        QTest::newRow("arrow") << QStringLiteral("->") << 0;    // 0: the same glyphs as apart
        QTest::newRow("not equal") << QStringLiteral("!=") << 0;
        QTest::newRow("fat arrow") << QStringLiteral("=>") << 0;
        QTest::newRow("equality") << QStringLiteral("===") << 0;
    }
    void cardsShapeEveryScriptWithoutLigatures()
    {
        QFETCH(QString, text);
        QFETCH(int, glyphs);
        ViewFixture f;
        f.copy(text, DeckItemKind::text);
        // A code card is added so that both the text font and the code font are checked.
        f.copy(QStringLiteral("int main() { return 0; }"), DeckItemKind::code);
        QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
        QTRY_COMPARE(f.all("cardText").size(), 2);
        const auto glyphIds = [](const QString& string, const QFont& font) {
            // With no line width set, the whole string is shaped on a single line.
            QTextLayout layout(string, font);
            layout.beginLayout();
            layout.createLine();
            layout.endLayout();
            QList<quint32> ids;
            for (const QGlyphRun& run : layout.glyphRuns()) {
                ids += run.glyphIndexes();
            }
            return ids;
        };
        for (QQuickItem* body : f.all("cardText")) {
            const QFont font = body->property("font").value<QFont>();
            const QList<quint32> together = glyphIds(text, font);
            QList<quint32> apart;
            for (const QChar c : text) {
                // Each QChar is shaped alone; the rows compared this way use only single-unit
                // characters.
                apart += glyphIds(QString(c), font);
            }
            // A positive count must match exactly. A count of 0 means together must equal apart. A
            // count of -1 means the same number of glyphs but different ones, as the letters take
            // their contextual forms.
            if (glyphs > 0) {
                QCOMPARE(together.size(), glyphs);
            } else if (glyphs == 0) {
                QCOMPARE(together, apart);
            } else {
                QCOMPARE(together.size(), apart.size());
                QVERIFY(together != apart);
            }
        }
    }

    void topBarLabelsAndCounts()
    {
        ViewFixture f;
        f.copy(QStringLiteral("one"));
        f.copy(QStringLiteral("two"));
        f.deck.togglePin(f.deck.items().first());
        QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
        // With no filter chosen, the label reads "Filters".
        QTRY_COMPARE(f.find("filterLabel")->property("text").toString(), QStringLiteral("Filters"));
        // These indexes select Image and Today, as the expected label shows.
        f.bar->selectKind(4);
        f.bar->selectDateFilter(1);
        QTRY_COMPARE(f.find("filterLabel")->property("text").toString(), QStringLiteral("Image, Today"));
        QStringList counts;
        for (QQuickItem* count : f.all("chipCount")) {
            counts << count->property("text").toString();
        }
        // The chip counts are read in the order all() returns them.
        QCOMPARE(counts, (QStringList{"2", "1"}));
        QVERIFY(!shown(f.find("updateDot")));
        f.bar->setUpdateAvailable(true);
        QTRY_VERIFY(shown(f.find("updateDot")));
    }

    // The menu a right click opens shows the view model's entries for the card's kind.
    void cardMenus_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QString>("transform");
        // The transform column is the transform entry the menu must offer, or empty when it must
        // offer none.
        QTest::newRow("JSON text") << int(DeckItemKind::text) << "{\"a\": [1, 2]}" << false
                                   << "Format JSON & Paste";
        QTest::newRow("URL text") << int(DeckItemKind::text) << "https://example.org" << false << QString();
        QTest::newRow("link") << int(DeckItemKind::url) << "https://example.org" << false << QString();
        QTest::newRow("colour") << int(DeckItemKind::color) << "#0A84FF" << false << QString();
        QTest::newRow("file") << int(DeckItemKind::file) << "notes.txt" << false << QString();
        QTest::newRow("image with its file")
            << int(DeckItemKind::image) << "Image" << true << "Format Image & Paste";
        QTest::newRow("image without its file") << int(DeckItemKind::image) << "Image" << false << QString();
    }

    void cardMenus()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(bool, withFile);
        QFETCH(QString, transform);
        ViewFixture f;
        std::optional<QString> payload;
        if (withFile) {
            payload = f.env.media->writeImageData(filledPng(4, 4, Qt::red)).value->payloadFilename;
        }
        // A board is created first, and every row then expects "Add to Board".
        f.deck.createBoard(QStringLiteral("Work"), QStringLiteral("💼"));
        f.copy(text, DeckItemKind(kind), payload);
        QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
        QTRY_COMPARE(f.all("cardFrame").size(), 1);
        QTest::mouseClick(&f.panel, Qt::RightButton, {}, f.centre(f.all("cardFrame").first()));
        QTRY_VERIFY(f.openMenu());
        QStringList expected;
        // Builds the expected lines from the model's entries, encoding separators as "-" just as
        // menuLines does.
        for (const QVariant& entry : f.model->menuEntries(0)) {
            const QVariantMap map = entry.toMap();
            expected << (map.value("separator").toBool() ? QStringLiteral("-")
                                                         : map.value("text").toString());
        }
        const QStringList lines = ViewFixture::menuLines(f.openMenu());
        QCOMPARE(lines, expected);
        // An empty transform requires that no line be blank.
        QCOMPARE(lines.contains(transform), !transform.isEmpty());
        QVERIFY(lines.contains(QStringLiteral("Add to Board")));
    }

    // The new-board form opens above its button, with the window grown upwards to hold it; typing goes
    // to its title, not to the search; blanks keep "Create Board" disabled; a board is made with the
    // trimmed title and the chosen emoji and colour stay for the next board; Escape closes the form only.
    void newBoardForm()
    {
        ViewFixture f;
        f.copy(QStringLiteral("one"));
        QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
        QQuickItem* button = f.find("newBoardButton");
        QVERIFY(button);
        QTest::mouseClick(&f.panel, Qt::LeftButton, {}, f.centre(button));
        QTRY_VERIFY(f.bar->showingNewBoardSheet());
        // roomAbove grows above zero while the form is open, which is the window growing upwards.
        QTRY_VERIFY(f.panel.roomAbove() > 0);
        QTRY_COMPARE(f.panel.activeFocusItem() ? f.panel.activeFocusItem()->objectName() : QString(),
                     QStringLiteral("newBoardTitle"));
        // The three spaces land in the title. A blank title keeps the create button disabled.
        f.type(QStringLiteral("   "));
        QCOMPARE(f.bar->newBoardTitle(), QStringLiteral("   "));
        QVERIFY(f.deck.filters().current().searchText.isEmpty());
        QQuickItem* create = nullptr;
        QTRY_VERIFY((create = f.panel.contentItem()->findChild<QQuickItem*>("createBoardButton")));
        QVERIFY(!create->isEnabled());
        // The title becomes "   Work  ", which is trimmed to "Work" when the board is made.
        f.type(QStringLiteral("Work  "));
        QVERIFY(create->isEnabled());
        f.bar->setNewBoardEmoji(QStringLiteral("🚀"));
        f.bar->setNewBoardColor(QStringLiteral("#30D158"));
        QTest::mouseClick(&f.panel, Qt::LeftButton, {}, f.centre(create));
        QTRY_COMPARE(f.deck.boards().size(), 1);
        QCOMPARE(f.deck.boards().first()->title(), QStringLiteral("Work"));
        QCOMPARE(f.deck.boards().first()->emoji(), QStringLiteral("🚀"));
        QTRY_VERIFY(!f.bar->showingNewBoardSheet());
        QTRY_COMPARE(f.panel.roomAbove(), 0);
        // The emoji and colour carry over to the next form, while the title is cleared.
        QCOMPARE(f.bar->newBoardEmoji(), QStringLiteral("🚀"));
        QCOMPARE(f.bar->newBoardColor(), QStringLiteral("#30D158"));
        QVERIFY(f.bar->newBoardTitle().isEmpty());

        QTest::mouseClick(&f.panel, Qt::LeftButton, {}, f.centre(button));
        QTRY_VERIFY(f.bar->showingNewBoardSheet());
        // Escape closes the form without reaching the router's hide.
        QTest::keyClick(&f.panel, Qt::Key_Escape);
        QTRY_VERIFY(!f.bar->showingNewBoardSheet());
        QCOMPARE(f.hides, 0);
    }

    // With twelve boards the chips overflow and the button sits at the right edge: the form stays inside
    // the drawer, and its last colour and "Create Board" can be clicked.
    void newBoardFormStaysInsideWithManyBoards()
    {
        ViewFixture f;
        f.copy(QStringLiteral("one"));
        for (int i = 1; i <= 12; ++i) {
            f.deck.createBoard(QStringLiteral("A rather long board title number %1").arg(i));
        }
        QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
        QQuickItem* button = f.find("newBoardButton");
        QQuickItem* scroller = f.find("chipScroller");
        QTRY_VERIFY(button && scroller->property("contentWidth").toReal() > scroller->width());
        // The chips say that they scroll, and long titles are shortened.
        QTRY_VERIFY(shown(f.find("chipsMoreRight")));
        QVERIFY(!shown(f.find("chipsMoreLeft")));
        for (QQuickItem* title : f.all("chipTitle")) {
            // Long titles are shortened to at most 160 pixels wide.
            QVERIFY(title->width() <= 160);
        }
        // Scrolling to the end moves the "more" indicator from the right side to the left.
        scroller->setProperty("contentX", scroller->property("contentWidth").toReal() - scroller->width());
        QTRY_VERIFY(shown(f.find("chipsMoreLeft")));
        QVERIFY(!shown(f.find("chipsMoreRight")));
        QTest::mouseClick(&f.panel, Qt::LeftButton, {}, f.centre(button));
        QTRY_VERIFY(f.bar->showingNewBoardSheet());
        QQuickItem* create = nullptr;
        QTRY_VERIFY((create = f.panel.contentItem()->findChild<QQuickItem*>("createBoardButton")) &&
                    shown(create));
        QQuickItem* form = create;
        // Walks up from the create button to the outermost item below the overlay or content item,
        // which is the form itself.
        while (form->parentItem() && !form->parentItem()->inherits("QQuickOverlay") &&
               form->parentItem() != f.panel.contentItem()) {
            form = form->parentItem();
        }
        QTRY_VERIFY(f.panel.roomAbove() > 0);
        const QRectF place = form->mapRectToScene(QRectF(0, 0, form->width(), form->height()));
        // The form's scene rectangle must lie within the window's width; the failure message
        // prints the range.
        QVERIFY2(
            place.left() >= 0 && place.right() <= f.panel.width(),
            qPrintable(
                QStringLiteral("%1..%2 of %3").arg(place.left()).arg(place.right()).arg(f.panel.width())));
        f.type(QStringLiteral("Last"));
        QTest::mouseClick(&f.panel, Qt::LeftButton, {}, f.centre(create));
        // The twelve existing boards plus the one just made give 13.
        QTRY_COMPARE(f.deck.boards().size(), 13);
    }
};

// Unlike the router test, these tests open windows, so they need a full GUI application.
QTEST_MAIN(tst_DrawerViews)
#include "tst_DrawerViews.moc"
