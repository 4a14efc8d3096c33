/*
 * Drives DeckKeyRouter through tables of key presses and checks three things: which presses it
 * swallows, the search text it leaves in the deck's filters, and the ordered log of what it
 * caused. The router works over a DeckCacheManager backed by an in-memory store. Its hide and
 * focusSearch callbacks and every observed notification append to one shared list, so the order in
 * which callbacks and notifications happen is checked as well.
 */
#include "TestSupport.h"
#include "core/Notifications.h"
#include "deck/DeckCacheManager.h"
#include "drawer/DeckKeyRouter.h"
#include "keys/KeyCodes.h"
#include "storage/MemoryStoreContext.h"

#include <QtTest>

// One key event as the router receives it: the key code, a modifier mask (none by default), the
// characters the event produced, and whether the search field is being edited at that moment.
struct Press {
    quint16 keyCode;
    quint32 modifiers = 0;
    QString characters;
    bool editingSearch = false;
};
// Registers the list type so that addColumn and QFETCH can carry it as test data.
Q_DECLARE_METATYPE(QList<Press>)

class tst_DeckKeyRouter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void routing_data()
    {
        constexpr quint32 command = KeyCodes::commandMask;
        constexpr quint32 shift = KeyCodes::shiftMask;
        QTest::addColumn<QString>("searchBefore");
        QTest::addColumn<QList<Press>>("presses");
        QTest::addColumn<QList<bool>>("swallowed");
        QTest::addColumn<QString>("searchAfter");
        QTest::addColumn<QStringList>("events"); // notifications posted and actions taken, in order

        // The first press empties the search. The second press finds the search empty and calls
        // hide instead. Both presses are swallowed.
        QTest::newRow("Escape clears, then hides")
            << "abc" << QList<Press>{{53}, {53}} << QList<bool>{true, true} << "" << QStringList{"hide"};
        QTest::newRow("Escape while editing the search")
            << "abc" << QList<Press>{{53, 0, {}, true}} << QList<bool>{true} << "" << QStringList{};
        QTest::newRow("other keys while editing go to the field")
            << "ab" << QList<Press>{{51, 0, {}, true}, {0, 0, "x", true}, {124, 0, {}, true}}
            << QList<bool>{false, false, false} << "ab" << QStringList{};
        // Each printable character is appended to the search and logged as the focus callback
        // followed by the focusSearch notification. A Shift chord still types its character.
        QTest::newRow("typing") << "" << QList<Press>{{0, 0, "a"}, {11, shift, "B"}}
                                << QList<bool>{true, true} << "aB"
                                << QStringList{"focus", "varnok.focusSearch", "focus", "varnok.focusSearch"};
        QTest::newRow("Delete edits the search") << "ab" << QList<Press>{{51}} << QList<bool>{true} << "a"
                                                 << QStringList{"focus", "varnok.focusSearch"};
        QTest::newRow("Delete with no search")
            << "" << QList<Press>{{51}} << QList<bool>{true} << "" << QStringList{"varnok.deleteSelected"};
        // Two presses remove "b" and then "a", each one focusing the search. The third press finds
        // the search empty and falls through to deleteSelected, as in the row above.
        QTest::newRow("the Delete key as Backspace")
            << "ab" << QList<Press>{{117}, {117}, {117}} << QList<bool>{true, true, true} << ""
            << QStringList{"focus", "varnok.focusSearch", "focus", "varnok.focusSearch",
                           "varnok.deleteSelected"};
        // quickPaste carries an argument, which the observer logs after a space; togglePin carries
        // none.
        QTest::newRow("quick paste and pin")
            << "" << QList<Press>{{20, command}, {35, command}} << QList<bool>{true, true} << ""
            << QStringList{"varnok.quickPaste 3", "varnok.togglePin"};
        // Command chords the router does not map return false, so the key passes on to whatever
        // handles it next.
        QTest::newRow("Command with 0 and C passes on")
            << "" << QList<Press>{{29, command, "0"}, {8, command, "c"}} << QList<bool>{false, false} << ""
            << QStringList{};
        QTest::newRow("Command+Left still navigates")
            << "" << QList<Press>{{123, command}, {124}} << QList<bool>{true, true} << ""
            << QStringList{"varnok.navigateLeft", "varnok.navigateRight"};
        QTest::newRow("Return and Shift+Return")
            << "" << QList<Press>{{36}, {36, shift}} << QList<bool>{true, true} << ""
            << QStringList{"varnok.pasteFormatted", "varnok.pastePlain"};
        // A tab, a Control chord and a key with empty characters insert nothing and are not
        // swallowed.
        QTest::newRow("control characters pass on")
            << "" << QList<Press>{{48, 0, "\t"}, {0, KeyCodes::controlMask, "a"}, {96, 0, ""}}
            << QList<bool>{false, false, false} << "" << QStringList{};
    }

    void routing()
    {
        QFETCH(QString, searchBefore);
        QFETCH(QList<Press>, presses);
        QFETCH(QList<bool>, swallowed);
        QFETCH(QString, searchAfter);
        QFETCH(QStringList, events);

        TestEnvironment env;
        // The store is declared before the deck, so it is destroyed after the deck that was
        // configured with it.
        MemoryStoreContext store;
        DeckCacheManager deck(*env.media, env.settings(), env.statistics());
        deck.configure(&store);
        deck.filters().setSearchText(searchBefore);
        QStringList seen;
        QObject context;
        for (const QString& name : {Notifications::varnokFocusSearch, Notifications::varnokNavigateLeft,
                                    Notifications::varnokNavigateRight, Notifications::varnokPasteFormatted,
                                    Notifications::varnokPastePlain, Notifications::varnokDeleteSelected,
                                    Notifications::varnokTogglePin, Notifications::varnokQuickPaste}) {
            // A notification with a valid argument is logged as its name, a space and the
            // argument; one without an argument is logged as the bare name.
            env.notifications.addObserver(name, &context, [&seen, name](const QVariant& object) {
                seen << (object.isValid() ? name + ' ' + object.toString() : name);
            });
        }
        // The callbacks log into the same list as the observers, so the expected events pin down
        // their relative order.
        DeckKeyRouter router(deck, env.notifications,
                             {.hide = [&] { seen << "hide"; }, .focusSearch = [&] { seen << "focus"; }});
        QList<bool> results;
        for (const Press& press : presses) {
            results << router.route(press.keyCode, press.modifiers, press.characters, press.editingSearch);
        }
        QCOMPARE(results, swallowed);
        QCOMPARE(deck.filters().current().searchText, searchAfter);
        QCOMPARE(seen, events);
    }
};

// The router needs no windows, so a core application is enough here.
QTEST_GUILESS_MAIN(tst_DeckKeyRouter)
#include "tst_DeckKeyRouter.moc"
