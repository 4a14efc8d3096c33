#include "TestSupport.h"
#include "capture/ContentHash.h"
#include "deck/DeckCacheManager.h"
#include "drawer/DeckDrawerViewModel.h"
#include "drawer/DeckPanel.h"
#include "drawer/TopControlBarViewModel.h"
#include "model/Pinboard.h"
#include "storage/MemoryStoreContext.h"

#include <QQuickItem>
#include <QtTest>

namespace {
// Visible on screen: the item and all its ancestors.
bool shown(QQuickItem* item)
{
    return item && item->isVisible() && item->opacity() > 0;
}
} // namespace

// The drawer's views on the offscreen platform, over a deck in memory.
struct ViewFixture {
    ViewFixture()
        : deck(*env.media, env.settings(), env.statistics())
    {
        AppSettings::setShared(&env.settings());
        deck.configure(&store);
        model =
            std::make_unique<DeckDrawerViewModel>(deck, env.notifications, DeckDrawerViewModel::Actions{});
        bar = std::make_unique<TopControlBarViewModel>(deck);
        panel.setBarModel(bar.get());
        panel.setViewModel(model.get());
        panel.setGeometry(0, 0, 1400, 340);
        panel.setSlide(0);
        panel.show();
    }
    ~ViewFixture() { AppSettings::setShared(nullptr); }

    void copy(const QString& text, DeckItemKind kind = DeckItemKind::text)
    {
        env.clock.advance(1);
        deck.upsertItem(
            std::make_shared<DeckItem>(DeckItem::Attributes{.id = QUuid::createUuid(),
                                                            .contentHash = ContentHash::sha256(text),
                                                            .kind = kind,
                                                            .previewText = text,
                                                            .rawText = text,
                                                            .createdAt = env.clock.now()}));
    }
    QQuickItem* find(const QString& name) const { return panel.rootObject()->findChild<QQuickItem*>(name); }
    // Items by name through the visual tree, where delegates live.
    QList<QQuickItem*> all(const QString& name) const
    {
        QList<QQuickItem*> found;
        QList<QQuickItem*> pending{panel.rootObject()};
        while (!pending.isEmpty()) {
            QQuickItem* item = pending.takeFirst();
            if (item->objectName() == name) {
                found.append(item);
            }
            pending.append(item->childItems());
        }
        return found;
    }

    TestEnvironment env;
    MemoryStoreContext store;
    DeckCacheManager deck;
    DeckPanel panel;
    std::unique_ptr<DeckDrawerViewModel> model;
    std::unique_ptr<TopControlBarViewModel> bar;
};

class tst_DrawerViews : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void contentStates()
    {
        ViewFixture f;
        QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
        QTRY_VERIFY(shown(f.find("emptyDeck")));
        QVERIFY(!shown(f.find("cardRow")));
        f.copy(QStringLiteral("hello"));
        QTRY_VERIFY(shown(f.find("cardRow")));
        QVERIFY(!shown(f.find("emptyDeck")));
        f.deck.setSearchText(QStringLiteral("zzz"));
        QTRY_VERIFY(shown(f.find("noResults")));
        f.deck.setSearchText(QString());
        const PinboardPtr board = f.deck.createBoard(QStringLiteral("Work"));
        f.deck.setActivePinboardID(board->id());
        QTRY_VERIFY(shown(f.find("emptyBoard")));
        QVERIFY(!shown(f.find("noResults")) && !shown(f.find("cardRow")) && !shown(f.find("emptyDeck")));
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
            while (card && !card->property("kind").isValid()) {
                card = card->parentItem();
            }
            QVERIFY(card);
            capShown[card->property("index").toInt()] = cap->isVisible();
        }
        QCOMPARE(capShown.value(8), true);
        QCOMPARE(capShown.value(9), false);
        QCOMPARE(f.model->keyCapText(8), QStringLiteral("Ctrl+9"));
    }

    void topBarLabelsAndCounts()
    {
        ViewFixture f;
        f.copy(QStringLiteral("one"));
        f.copy(QStringLiteral("two"));
        f.deck.togglePin(f.deck.items().first());
        QVERIFY(QTest::qWaitForWindowExposed(&f.panel));
        QTRY_COMPARE(f.find("filterLabel")->property("text").toString(), QStringLiteral("Filters"));
        f.bar->selectKind(4);
        f.bar->selectDateFilter(1);
        QTRY_COMPARE(f.find("filterLabel")->property("text").toString(), QStringLiteral("Image, Today"));
        QStringList counts;
        for (QQuickItem* count : f.all("chipCount")) {
            counts << count->property("text").toString();
        }
        QCOMPARE(counts, (QStringList{"2", "1"}));
        QVERIFY(!shown(f.find("updateDot")));
        f.bar->setUpdateAvailable(true);
        QTRY_VERIFY(shown(f.find("updateDot")));
    }
};

QTEST_MAIN(tst_DrawerViews)
#include "tst_DrawerViews.moc"
