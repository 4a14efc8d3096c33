/*
 * Drives DeckDrawerViewModel over a real DeckCacheManager backed by an in-memory store.
 * DrawerFixture copies text clips into the deck and hands the model Actions callbacks that only
 * append a line to `log`. Most tests press keys, post notifications, edit the search or run menu
 * actions, then compare that log, the selection, the content state or the rows of the cards list
 * model. Static helpers (boardNote, wheelDelta, scrolledOffset) are checked from data tables. One
 * test uses HeldBackStore, which keeps history back until release, to see older clips join while
 * the drawer is open.
 */
#include "HeldBackStore.h"
#include "TestSupport.h"
#include "core/Notifications.h"
#include "deck/DeckCacheManager.h"
#include "drawer/DeckDrawerViewModel.h"
#include "drawer/TopControlBarViewModel.h"
#include "keys/KeyCodes.h"
#include "model/ContentHash.h"
#include "model/Pinboard.h"
#include "storage/MemoryStoreContext.h"

#include <QAbstractItemModelTester>
#include <QScopeGuard>
#include <QtTest>

namespace {
// Short names for the modifier masks passed as the second argument of key().
constexpr quint32 command = KeyCodes::commandMask;
constexpr quint32 shift = KeyCodes::shiftMask;
} // namespace

// A deck of clips "c1" (newest) … "cN" and the drawer's view model, whose requests are written to `log`.
struct DrawerFixture {
    // Clips are copied from cN down to c1, so c1 is the newest and comes first in the deck's
    // order.
    explicit DrawerFixture(int clips = 3)
        : deck(*env.media, env.settings(), env.statistics())
    {
        // The store must be set before any clip is upserted.
        deck.configure(&store);
        for (int i = clips; i >= 1; --i) {
            copy(QStringLiteral("c%1").arg(i));
        }
        // The model is built after the copies, so it starts with every clip; building it logs one
        // "refreshAccessibility", which tests drop with takeLog().
        model = std::make_unique<DeckDrawerViewModel>(deck, env.notifications, actions());
    }

    DeckItemPtr copy(const QString& text, DeckItemKind kind = DeckItemKind::text)
    {
        // Each copy moves the clock on by one, so createdAt values are distinct and strictly
        // increasing in copy order.
        env.clock.advance(1);
        // The hash comes from the text, so the same text copied twice gives the same contentHash.
        auto item = std::make_shared<DeckItem>(DeckItem::Attributes{.id = QUuid::createUuid(),
                                                                    .contentHash = ContentHash::sha256(text),
                                                                    .kind = kind,
                                                                    .previewText = text,
                                                                    .rawText = text,
                                                                    .sourceAppName = QStringLiteral("Editor"),
                                                                    .createdAt = env.clock.now()});
        deck.upsertItem(item);
        return item;
    }

    DeckDrawerViewModel::Actions actions()
    {
        // Log lines name a clip by its preview text, which is "cN" for the fixture's clips.
        const auto name = [](const DeckItemPtr& item) { return item->previewText(); };
        return DeckDrawerViewModel::Actions{
            .paste =
                [this, name](const DeckItemPtr& item, bool plain) {
                    // The bool argument is written as 1 or 0, so "autoPaste c2 1" means a
                    // plain-text paste of c2.
                    log << QStringLiteral("autoPaste %1 %2").arg(name(item)).arg(plain);
                },
            .pasteText = [this](const QString& text) { log << "autoPasteText " + text; },
            .refreshAccessibility = [this] { log << "refreshAccessibility"; },
            .openSettings = [this] { log << "openSettings"; },
            .dismiss = [this](bool immediately) { log << QStringLiteral("dismiss %1").arg(immediately); },
        };
    }

    // Returns whether the model took the key; false means the key passes on to whoever is next.
    bool key(quint16 code, quint32 modifiers = 0, const QString& characters = {})
    {
        return model->handleKey(code, modifiers, characters);
    }
    QStringList takeLog()
    {
        // Copies then clears the log, so each later check sees only the requests made since the
        // last call.
        QStringList taken = log;
        log.clear();
        return taken;
    }

    // Declaration order matters: deck's constructor reads env, so env must be built first, and
    // model is destroyed before the deck it holds a reference to.
    TestEnvironment env;
    MemoryStoreContext store;
    DeckCacheManager deck;
    std::unique_ptr<DeckDrawerViewModel> model;
    QStringList log;
};

class tst_DeckDrawerViewModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // At the start of a long history the drawer works over the newest clips; the older ones come after
    // them without moving the selection, and a search that found nothing says they are still coming.
    void olderClipsJoinWithoutMovingTheSelection()
    {
        TestEnvironment env;
        HeldBackStore store;
        // One hundred clips more than the reader's first page, so some clips can only arrive after
        // release().
        const int clips = HistoryReader::firstPageSize + 100;
        // Counting down again makes c1 the newest and the highest-numbered clip the oldest.
        for (int i = clips; i >= 1; --i) {
            env.clock.advance(1);
            store.insert(std::make_shared<DeckItem>(
                DeckItem::Attributes{.id = QUuid::createUuid(),
                                     .contentHash = ContentHash::sha256(QStringLiteral("c%1").arg(i)),
                                     .previewText = QStringLiteral("c%1").arg(i),
                                     .createdAt = env.clock.now()}));
        }
        DeckCacheManager deck(*env.media, env.settings(), env.statistics());
        // A failed check must not leave the deck waiting for the store at the end.
        const auto letGo = qScopeGuard([&] { store.release(); });
        HistoryReader history;
        // Passing a HistoryReader makes the deck load the store in pages instead of all at once.
        deck.configure(&store, &history);
        DrawerFixture shell; // only for its actions
        DeckDrawerViewModel model(deck, env.notifications, shell.actions());
        TopControlBarViewModel bar(deck);
        // Before release the drawer holds only the first page and reports loading, and the top
        // bar's first chip says it is still counting.
        QVERIFY(model.historyLoading());
        QCOMPARE(model.count(), HistoryReader::firstPageSize);
        QCOMPARE(bar.chips().first().toMap().value("counting"), true);
        model.setSelectedIndex(3);
        // c599 lies beyond the first page, so searching for it finds nothing yet; the state is
        // NoResults.
        model.setSearchText(QStringLiteral("c599"));
        QCOMPARE(model.contentState(), DeckDrawerViewModel::ContentState::NoResults);
        model.setSearchText({});
        // The selection is set again after the search is cleared, so the checks after release test
        // only what the joining clips do to it.
        model.setSelectedIndex(3);

        QSignalSpy loading(&model, &DeckDrawerViewModel::historyLoadingChanged);
        // Releasing lets the older pages through; QTRY_VERIFY spins the event loop until loading
        // ends.
        store.release();
        QTRY_VERIFY(!model.historyLoading());
        // Loading must switch off exactly once, not once per page.
        QCOMPARE(loading.count(), 1);
        QCOMPARE(model.count(), clips);
        QCOMPARE(model.selectedIndex(), 3);
        // The oldest clip lands last, after the ones already shown.
        QCOMPARE(model.items().last()->previewText(), QStringLiteral("c%1").arg(clips));
        QCOMPARE(bar.chips().first().toMap().value("counting"), false);
        // Once counting stops, the chip's count is the full history size.
        QCOMPARE(bar.chips().first().toMap().value("count"), clips);
        model.setSearchText(QStringLiteral("c599"));
        // The same search that found nothing before now finds c599 among the joined clips.
        QCOMPARE(model.contentState(), DeckDrawerViewModel::ContentState::Cards);
    }

    // Only a drawer on screen keeps a clock running for its cards' ages.
    void agesMoveOnOnlyOnScreen()
    {
        DrawerFixture f;
        // A drawer that was never shown keeps no age clock running.
        QVERIFY(!f.model->agesMoveOn());
        QSignalSpy ages(f.model.get(), &DeckDrawerViewModel::ageReferenceChanged);
        // Time passes while the drawer is hidden, so showing it must bring the age reference up to
        // now with a single change signal.
        f.env.clock.advance(120);
        f.model->setOnScreen(true);
        QVERIFY(f.model->agesMoveOn());
        QCOMPARE(ages.count(), 1);
        QCOMPARE(f.model->ageReference(), f.env.clock.now());
        f.model->setOnScreen(false);
        QVERIFY(!f.model->agesMoveOn());
    }

    void arrowsStopAtTheEnds()
    {
        DrawerFixture f;
        // Building the fixture logs this once; the test then expects no further requests.
        QCOMPARE(f.takeLog(), QStringList{"refreshAccessibility"});
        QSignalSpy scrolled(f.model.get(), &DeckDrawerViewModel::scrollToSelectedRequested);
        f.model->setSelectedIndex(2);
        // At the last of three cards, Right is still consumed but leaves the selection at 2.
        QVERIFY(f.key(KeyCodes::rightArrow));
        QCOMPARE(f.model->selectedIndex(), 2);
        for (int i = 0; i < 3; ++i) {
            // Shift does not change how far an arrow moves; the third press finds the selection
            // already at 0.
            QVERIFY(f.key(KeyCodes::leftArrow, shift));
        }
        QCOMPARE(f.model->selectedIndex(), 0);
        QCOMPARE(scrolled.count(), 3); // 2, 1, 0: each valid change centres the card
        QVERIFY(f.takeLog().isEmpty());
    }

    void returnPastesTheSelectedOrFirstClip()
    {
        DrawerFixture f;
        f.takeLog();
        // Index 7 is past the three cards, so Return falls back to the first clip, c1.
        f.model->setSelectedIndex(7);
        QVERIFY(f.key(KeyCodes::returnKey));
        // The drawer asks to be dismissed immediately before the paste, and a plain Return is not
        // a plain-text paste.
        QCOMPARE(f.takeLog(), (QStringList{"dismiss 1", "autoPaste c1 0"}));
        f.model->setSelectedIndex(1);
        // Shift+Return pastes the selected clip as plain text, shown by the trailing 1.
        QVERIFY(f.key(KeyCodes::returnKey, shift));
        QCOMPARE(f.takeLog(), (QStringList{"dismiss 1", "autoPaste c2 1"}));

        DrawerFixture empty(0);
        empty.takeLog();
        // With no clips Return is still consumed but asks for nothing.
        QVERIFY(empty.key(KeyCodes::returnKey));
        QVERIFY(empty.takeLog().isEmpty());
    }

    void commandKeys()
    {
        DrawerFixture f;
        f.takeLog();
        // Only P, the digits and the arrows are the drawer's with Command held (the same map as the key
        // router's).
        for (const quint16 code : {KeyCodes::returnKey, KeyCodes::deleteKey, KeyCodes::escape, KeyCodes::a}) {
            // Each of these passes on with Command held, even with text attached, and so neither
            // deletes, types into the search nor dismisses.
            QVERIFY(!f.key(code, command, QStringLiteral("x")));
        }
        QCOMPARE(f.deck.items().size(), 3);
        QVERIFY(f.deck.filters().current().searchText.isEmpty());
        QVERIFY(f.takeLog().isEmpty());

        // Command+P pins the selected card, here the first.
        QVERIFY(f.key(KeyCodes::p, command));
        QVERIFY(f.model->items().first()->isPinned());
        QVERIFY(f.key(21, command)); // 4: no fourth card
        QVERIFY(f.takeLog().isEmpty());
        // Command with a digit selects that card, counting from 1, and pastes it.
        QVERIFY(f.key(19, command)); // 2
        QCOMPARE(f.model->selectedIndex(), 1);
        QCOMPARE(f.takeLog(), (QStringList{"dismiss 1", "autoPaste c2 0"}));
    }

    void typingDeleteAndEscape()
    {
        DrawerFixture f;
        f.takeLog();
        // Typed characters go into the deck's search text, and typing focuses the search field.
        QVERIFY(f.key(0, 0, QStringLiteral("a")));
        QVERIFY(f.key(11, shift, QStringLiteral("B")));
        QCOMPARE(f.deck.filters().current().searchText, QStringLiteral("aB"));
        QVERIFY(f.model->isSearchFocused());
        QVERIFY(!f.key(0, 0, QStringLiteral("\x01"))); // a control character passes on
        QVERIFY(!f.key(96, 0, QString()));             // a key without text (F5) passes on
        // With focus taken away, Delete still edits a non-empty search instead of deleting a clip,
        // and it focuses the search again.
        f.model->setSearchFocused(false);
        QVERIFY(f.key(KeyCodes::deleteKey));
        QCOMPARE(f.deck.filters().current().searchText, QStringLiteral("a"));
        QVERIFY(f.model->isSearchFocused());
        QCOMPARE(f.deck.items().size(), 3); // Delete edited the search, deleted nothing
        // The first Escape only clears the search; the second dismisses the drawer, not
        // immediately, shown by the 0.
        QVERIFY(f.key(KeyCodes::escape));
        QVERIFY(f.deck.filters().current().searchText.isEmpty());
        QVERIFY(f.takeLog().isEmpty());
        QVERIFY(f.key(KeyCodes::escape));
        QCOMPARE(f.takeLog(), QStringList{"dismiss 0"});
    }

    void deleteKeepsTheSelectionInRange()
    {
        DrawerFixture f;
        f.model->setSelectedIndex(2);
        // Deleting the last of three cards clamps the selection from 2 to 1.
        QVERIFY(f.key(KeyCodes::deleteKey));
        QCOMPARE(f.deck.items().size(), 2);
        QCOMPARE(f.model->selectedIndex(), 1);
        f.model->setSelectedIndex(0);
        // Deleting through the notification removes the selected c1; c3 went before, so only c2
        // remains.
        f.env.notifications.post(Notifications::varnokDeleteSelected);
        QCOMPARE(f.model->items().size(), 1);
        QCOMPARE(f.model->items().first()->previewText(), QStringLiteral("c2"));
        QCOMPARE(f.model->selectedIndex(), 0);
    }

    void notifications()
    {
        DrawerFixture f;
        f.takeLog();
        // Right, right, left from index 0 ends at 1.
        f.env.notifications.post(Notifications::varnokNavigateRight);
        f.env.notifications.post(Notifications::varnokNavigateRight);
        f.env.notifications.post(Notifications::varnokNavigateLeft);
        QCOMPARE(f.model->selectedIndex(), 1);
        f.env.notifications.post(Notifications::varnokQuickPaste,
                                 QStringLiteral("3")); // not a number: ignored
        QVERIFY(f.takeLog().isEmpty());
        // Quick paste counts from 1, so 3 selects index 2 and pastes c3.
        f.env.notifications.post(Notifications::varnokQuickPaste, 3);
        QCOMPARE(f.model->selectedIndex(), 2);
        // Plain paste and pin act on the selection left by the quick paste, index 2.
        f.env.notifications.post(Notifications::varnokPastePlain);
        f.env.notifications.post(Notifications::varnokTogglePin);
        QCOMPARE(f.takeLog(), (QStringList{"dismiss 1", "autoPaste c3 0", "dismiss 1", "autoPaste c3 1"}));
        QVERIFY(f.model->items().at(2)->isPinned());
        f.env.notifications.post(Notifications::varnokFocusSearch);
        QVERIFY(f.model->isSearchFocused());
    }

    void selectionResetsOnNewCopyAndFilterChange()
    {
        DrawerFixture f;
        f.model->setSelectedIndex(2);
        // A new copy puts the new clip first and sends the selection back to 0.
        f.copy(QStringLiteral("new"));
        QCOMPARE(f.model->selectedIndex(), 0);
        QCOMPARE(f.model->items().first()->previewText(), QStringLiteral("new"));

        f.model->setSelectedIndex(2);
        QSignalSpy identity(f.model.get(), &DeckDrawerViewModel::filterIdentityChanged);
        // A code clip makes the text-kind filter below change which clips show.
        f.copy(QStringLiteral("{ }"), DeckItemKind::code);
        f.model->setSelectedIndex(1);
        // Changing a filter resets the selection to 0 and changes the filter identity exactly
        // once.
        f.deck.filters().setSelectedKind(DeckItemKind::text);
        QCOMPARE(f.model->selectedIndex(), 0);
        QCOMPARE(identity.count(), 1);
        // The identity joins the filter settings with dashes: pinned-only, then "all", the kind,
        // the source app ("all" when none) and the date filter ("Any" when none).
        QCOMPARE(f.model->filterIdentity(), QStringLiteral("false-all-text-all-Any"));
        f.deck.filters().setSelectedDateFilter(DateFilterOption::today);
        f.deck.filters().setSelectedSourceApp(QStringLiteral("Editor"));
        f.deck.filters().setShowPinnedOnly(true);
        QCOMPARE(f.model->filterIdentity(), QStringLiteral("true-all-text-Editor-Today"));
    }

    void contentStates()
    {
        using State = DeckDrawerViewModel::ContentState;
        // A single clip lets each state be reached: a search with no match, an empty board, then
        // an empty deck once that clip is deleted.
        DrawerFixture f(1);
        QCOMPARE(f.model->contentState(), State::Cards);
        f.deck.filters().setSearchText(QStringLiteral("zzz"));
        QCOMPARE(f.model->contentState(), State::NoResults);
        f.deck.filters().setSearchText(QString());
        const PinboardPtr board = f.deck.createBoard(QStringLiteral("Work"));
        f.deck.filters().setActivePinboardID(board->id());
        QCOMPARE(f.model->contentState(), State::EmptyBoard);
        // With a board active, its id appears in the identity in upper case and without braces.
        QVERIFY(f.model->filterIdentity().contains(board->id().toString(QUuid::WithoutBraces).toUpper()));
        f.deck.filters().setActivePinboardID(std::nullopt);
        f.deck.deleteItem(f.deck.items().first());
        QCOMPARE(f.model->contentState(), State::EmptyDeck);
    }

    void boardNote_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("subtitle");
        // A leading keyword or brace makes a note code; "letter" in the last row shows that a
        // keyword must stand as a word.
        QTest::newRow("let") << "let x = 1"
                             << "code"
                             << "1 line";
        // Surrounding whitespace is trimmed before the kind is decided and before the text is
        // stored.
        QTest::newRow("brace, trimmed") << "\n  {\"a\": 1}\n"
                                        << "code"
                                        << "1 line";
        QTest::newRow("func") << "func f() {}"
                              << "code"
                              << "1 line";
        // CR and LF each count as a line break here, so two lines of text give "3 lines".
        QTest::newRow("plain, CR LF twice") << "one\r\ntwo"
                                            << "text"
                                            << "3 lines";
        QTest::newRow("letters only") << "letter"
                                      << "text"
                                      << "1 line";
    }

    void boardNote()
    {
        QFETCH(QString, text);
        QFETCH(QString, kind);
        QFETCH(QString, subtitle);
        // The board lends the note its title as source app name, its badge colour as header tint
        // and its id as pinboardID.
        Pinboard board({.title = QStringLiteral("Snippets"),
                        .emoji = QStringLiteral("🚀"),
                        .badgeColorHex = QStringLiteral("#30D158")});
        const DeckItem::Attributes note = DeckDrawerViewModel::boardNote(text, board);
        const QString trimmed = text.trimmed();
        QCOMPARE(DeckItemKinds::rawValue(note.kind), kind);
        QCOMPARE(note.metadataSubtitle, subtitle);
        QCOMPARE(note.previewText, trimmed);
        QCOMPARE(note.rawText, trimmed);
        // The content hash is the SHA-256 hex of the trimmed text's UTF-8 bytes, and
        // payloadSizeBytes is that byte count.
        QCOMPARE(note.contentHash,
                 QString::fromLatin1(
                     QCryptographicHash::hash(trimmed.toUtf8(), QCryptographicHash::Sha256).toHex()));
        QCOMPARE(note.payloadSizeBytes, trimmed.toUtf8().size());
        QCOMPARE(note.sourceAppBundleID, QStringLiteral("com.varnok.custom"));
        QCOMPARE(note.sourceAppName, QStringLiteral("Snippets"));
        QCOMPARE(note.headerTintHex, QStringLiteral("#30D158"));
        QCOMPARE(note.pinboardID, board.id());
        // A note is never pinned and has no payload file and no URL title.
        QVERIFY(!note.isPinned && !note.payloadFilename && !note.urlTitle);
    }

    void addToBoard()
    {
        DrawerFixture f;
        const PinboardPtr board = f.deck.createBoard(QStringLiteral("Work"));
        f.deck.filters().setActivePinboardID(board->id());
        f.model->setShowingAddCardToBoard(true);
        // Text of whitespace only cannot be added, and addToBoard then reports failure.
        f.model->setNewCardText(QStringLiteral(" \n\t "));
        QVERIFY(!f.model->canAddToBoard());
        QVERIFY(!f.model->addToBoard());
        f.model->setNewCardText(QStringLiteral("let x = 1"));
        QVERIFY(f.model->canAddToBoard());
        // A successful add closes the add-card sheet and clears the typed text.
        QVERIFY(f.model->addToBoard());
        QVERIFY(!f.model->showingAddCardToBoard());
        QVERIFY(f.model->newCardText().isEmpty());
        // With the board active only its cards show, so the new card is the sole row, and "let x =
        // 1" makes it code.
        QCOMPARE(f.model->items().size(), 1);
        QCOMPARE(f.model->items().first()->kind(), DeckItemKind::code);
        QCOMPARE(f.model->items().first()->pinboardID(), board->id());
    }

    void wheel_data()
    {
        QTest::addColumn<double>("dx");
        QTest::addColumn<double>("dy");
        QTest::addColumn<double>("legacy");
        QTest::addColumn<bool>("precise");
        QTest::addColumn<double>("delta");
        // Rows cover precise and notched input, sideways and vertical motion, a legacy-only value
        // and no motion at all, which gives 0.
        QTest::newRow("trackpad sideways") << 10.0 << 5.0 << 0.0 << true << 18.0;
        QTest::newRow("wheel sideways") << 2.0 << 0.0 << 0.0 << false << 7.0;
        QTest::newRow("trackpad vertical") << 0.0 << 4.0 << 1.0 << true << 10.0;
        QTest::newRow("wheel notch") << 0.0 << 1.0 << 0.1 << false << 4.0;
        QTest::newRow("legacy only") << 0.0 << 0.0 << -0.5 << false << -55.0;
        QTest::newRow("nothing") << 0.0 << 0.0 << 0.0 << false << 0.0;
    }

    void wheel()
    {
        QFETCH(double, dx);
        QFETCH(double, dy);
        QFETCH(double, legacy);
        QFETCH(bool, precise);
        QFETCH(double, delta);
        QCOMPARE(DeckDrawerViewModel::wheelDelta(dx, dy, legacy, precise), delta);
    }

    void cardsModel()
    {
        DrawerFixture f;
        // The tester checks the model's consistency after every change made below and fails the
        // test on a broken rule.
        QAbstractItemModelTester tester(f.model->cards(),
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        DeckListModel& cards = *f.model->cards();
        QCOMPARE(cards.rowCount(), 3);
        QCOMPARE(cards.data(cards.index(0), DeckListModel::PreviewTextRole), QVariant("c1"));
        QCOMPARE(cards.data(cards.index(0), DeckListModel::KindRole), QVariant("text"));
        QCOMPARE(cards.roleNames().value(DeckListModel::IsPinnedRole), QByteArray("isPinned"));
        QSignalSpy changed(&cards, &QAbstractItemModel::dataChanged);
        // Pinning emits one dataChanged for row 1 alone, not a reset.
        f.model->togglePinAt(1);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().value<QModelIndex>().row(), 1);
        QCOMPARE(cards.data(cards.index(1), DeckListModel::IsPinnedRole), QVariant(true));
        // A new copy adds a row; the pinned-only filter then leaves only the one pinned card.
        f.copy(QStringLiteral("c4"));
        QCOMPARE(cards.rowCount(), 4);
        f.deck.filters().setShowPinnedOnly(true);
        QCOMPARE(cards.rowCount(), 1);
        f.model->deleteAt(0);
        QCOMPARE(cards.rowCount(), 0);
    }

    // Typing and deleting letters tells the views which rows went and came, never a reset, and the rows
    // are always the deck's filtered clips, also when a copy arrives or another filter changes meanwhile.
    void searchEditsTheRowsInPlace()
    {
        DrawerFixture f(0);
        // Clips cycle apple, apricot, banana, each followed by its index, so a search for letters
        // or digits narrows the rows in different ways.
        for (int i = 0; i < 150; ++i) {
            f.copy(QStringLiteral("%1 %2")
                       .arg(i % 3 == 0   ? "apple"
                            : i % 3 == 1 ? "apricot"
                                         : "banana")
                       .arg(i));
        }
        DeckListModel& cards = *f.model->cards();
        QAbstractItemModelTester tester(&cards, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Any reset counted here would mean the search rebuilt the rows instead of inserting and
        // removing them.
        QSignalSpy resets(&cards, &QAbstractItemModel::modelReset);
        const auto shown = [&] {
            QStringList texts;
            for (int row = 0; row < cards.rowCount(); ++row) {
                texts << cards.data(cards.index(row), DeckListModel::PreviewTextRole).toString();
            }
            return texts;
        };
        const auto expected = [&] {
            QStringList texts;
            for (const DeckItemPtr& item : f.deck.filteredItems()) {
                texts << item->previewText();
            }
            return texts;
        };
        // The searches narrow and widen in both letters and digits, and each result must equal the
        // deck's own filtered list.
        for (const char* text : {"a", "ap", "apr", "ap", "a", "", "1", "14", "149", "14", "1", "", "ban"}) {
            f.model->setSearchText(QString::fromLatin1(text));
            QCOMPARE(shown(), expected());
        }
        QCOMPARE(resets.count(), 0);
        f.copy(QStringLiteral("banana new"));
        QCOMPARE(shown().first(), QStringLiteral("banana new"));
        f.model->setSearchText(QStringLiteral("bana"));
        // Every clip is text, so filtering for code while a search is active must empty the rows
        // without a reset.
        f.deck.filters().setSelectedKind(DeckItemKind::code);
        QCOMPARE(shown(), expected());
        f.deck.filters().setSelectedKind(std::nullopt);
        f.model->setSearchText(QStringLiteral("banan"));
        QCOMPARE(shown(), expected());
        // Banana clips have i % 3 == 2, i = 2, 5, … 149, which is 50 clips, plus "banana new"
        // gives 51.
        QCOMPARE(shown().size(), 51);
    }

    void cardMenus_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("withFile");
        QTest::addColumn<QString>("transform");
        QTest::addColumn<bool>("plainText");
        const QString none;
        QTest::newRow("JSON text") << int(DeckItemKind::text) << "{\"a\": [1, 2]}" << false
                                   << "Format JSON & Paste" << true;
        QTest::newRow("words") << int(DeckItemKind::code) << "let x = 1" << false << "Format Text & Paste"
                               << true;
        QTest::newRow("URL text") << int(DeckItemKind::text) << "https://example.org" << false << none
                                  << true;
        QTest::newRow("link") << int(DeckItemKind::url) << "https://example.org" << false << none << true;
        QTest::newRow("colour") << int(DeckItemKind::color) << "#0A84FF" << false << none << true;
        QTest::newRow("file") << int(DeckItemKind::file) << "notes.txt" << false << none << true;
        QTest::newRow("image with its file")
            << int(DeckItemKind::image) << "Image" << true << "Format Image & Paste" << false;
        QTest::newRow("image without its file")
            << int(DeckItemKind::image) << "Image" << false << none << false;
    }

    void cardMenus()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(bool, withFile);
        QFETCH(QString, transform);
        QFETCH(bool, plainText);
        DrawerFixture f(0);
        // A payload reader lets the menu see whether an image's file exists.
        f.model->setPayloadReader(f.env.media.get());
        std::optional<QString> payload;
        if (withFile) {
            // The saved result carries the payloadFilename that the image clip refers to.
            const auto saved = f.env.media->writeImageData(
                QByteArray::fromBase64("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+"
                                       "M9QDwADhgGAWjR9awAAAABJRU5ErkJggg=="));
            QVERIFY(saved.value);
            payload = saved.value->payloadFilename;
        }
        f.deck.upsertItem(
            std::make_shared<DeckItem>(DeckItem::Attributes{.id = QUuid::createUuid(),
                                                            .contentHash = ContentHash::sha256(text),
                                                            .kind = DeckItemKind(kind),
                                                            .previewText = text,
                                                            .rawText = text,
                                                            .payloadFilename = payload,
                                                            .createdAt = f.env.clock.now()}));
        QStringList lines;
        // A separator is written as "-", so the test compares the menu's layout as well as its
        // entries.
        for (const QVariant& entry : f.model->menuEntries(0)) {
            const QVariantMap map = entry.toMap();
            lines << (map.value("separator").toBool() ? QStringLiteral("-") : map.value("text").toString());
        }
        // Every clip gets Paste; images get no plain-text paste; a transform, when there is one,
        // sits between separators.
        QStringList expected{"Paste"};
        if (plainText) {
            expected << "Paste as Plain Text";
        }
        if (!transform.isEmpty()) {
            expected << "-" << transform;
        }
        expected << "-"
                 << "Pin"
                 << "-"
                 << "Delete"; // no boards: no board entries, no extra separator
        QCOMPARE(lines, expected);
    }

    // The menu of a long text kept in a file (here 50 MiB) is decided without reading the file; its
    // transforms come from how the text begins.
    void cardMenuReadsNoPayload_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("transform");
        QTest::newRow("JSON") << "{\"rows\": ["
                              << "Format JSON & Paste";
        QTest::newRow("words") << "lorem ipsum "
                               << "Format Text & Paste";
    }
    void cardMenuReadsNoPayload()
    {
        QFETCH(QString, start);
        QFETCH(QString, transform);
        // Counts every load through either method, so any read of the payload file shows up in
        // `reads`.
        struct CountingReader : PayloadReader {
            const PayloadReader& inner;
            mutable int reads = 0;
            explicit CountingReader(const PayloadReader& r)
                : inner(r)
            {
            }
            std::optional<QString> loadTextPayload(const QString& name) const override
            {
                ++reads;
                return inner.loadTextPayload(name);
            }
            std::optional<QByteArray> loadFile(const QString& name) const override
            {
                ++reads;
                return inner.loadFile(name);
            }
        };
        DrawerFixture f(0);
        CountingReader reader(*f.env.media);
        f.model->setPayloadReader(&reader);
        // The text begins with `start`, so the kind of transform depends only on the opening
        // characters.
        const QString text = start + QString(50 * 1024 * 1024 - 64, u'x'); // the longest text a clip keeps
        const auto saved = f.env.media->writeTextPayload(text);
        QVERIFY(saved.value);
        f.deck.upsertItem(
            std::make_shared<DeckItem>(DeckItem::Attributes{.id = QUuid::createUuid(),
                                                            .contentHash = ContentHash::sha256(start),
                                                            .kind = DeckItemKind::text,
                                                            .previewText = text.left(200),
                                                            .payloadFilename = saved.value->filename,
                                                            .createdAt = f.env.clock.now()}));
        QStringList lines;
        for (const QVariant& entry : f.model->menuEntries(0)) {
            lines << entry.toMap().value("text").toString();
        }
        // Building the menu must not have touched the payload at all.
        QCOMPARE(reader.reads, 0);
        QVERIFY2(lines.contains(transform), qPrintable(lines.join(u',')));
    }

    void menuActions()
    {
        DrawerFixture f(0);
        f.model->setPayloadReader(f.env.media.get());
        f.copy(QStringLiteral("{\"b\":1,  \"a\":\"x/y\"}"));
        f.takeLog();
        // Minify sorts the keys and drops the spaces, leaving "x/y" as it is; QTRY_COMPARE waits
        // on the event loop until the paste is logged.
        f.model->runMenuAction(0, QStringLiteral("minify"));
        QTRY_COMPARE(f.log, (QStringList{"dismiss 1", "autoPasteText {\"a\":\"x/y\",\"b\":1}"}));
        f.takeLog();
        f.copy(QStringLiteral("hello big world"));
        // "camel" joins the words into camel case, so "hello big world" becomes helloBigWorld.
        f.model->runMenuAction(0, QStringLiteral("camel"));
        QTRY_COMPARE(f.log, (QStringList{"dismiss 1", "autoPasteText helloBigWorld"}));
        f.takeLog();

        const PinboardPtr board = f.deck.createBoard(QStringLiteral("Work"), QStringLiteral("💼"));
        QStringList lines;
        for (const QVariant& entry : f.model->menuEntries(0)) {
            const QVariantMap map = entry.toMap();
            lines << (map.value("separator").toBool() ? QStringLiteral("-") : map.value("text").toString());
        }
        // Once a board exists, "Add to Board" appears between its own separators.
        QCOMPARE(lines, (QStringList{"Paste", "Paste as Plain Text", "-", "Format Text & Paste", "-", "Pin",
                                     "-", "Add to Board", "-", "Delete"}));
        // A board action is "board:" followed by the board id without braces.
        f.model->runMenuAction(0, "board:" + board->id().toString(QUuid::WithoutBraces));
        QCOMPARE(f.model->items().first()->pinboardID(), board->id());
        QVERIFY(f.model->menuEntries(0).at(7).toMap().value("text") == "Add to Board");
        // On a clip already in a board, "Remove from Board" follows "Add to Board" as the next
        // entry.
        QCOMPARE(f.model->menuEntries(0).at(8).toMap().value("text"), QVariant("Remove from Board"));
        f.model->runMenuAction(0, QStringLiteral("removeFromBoard"));
        QVERIFY(!f.model->items().first()->pinboardID());
        f.model->runMenuAction(0, QStringLiteral("togglePin"));
        // After pinning, entry 5 reads "Unpin".
        QCOMPARE(f.model->menuEntries(0).at(5).toMap().value("text"), QVariant("Unpin"));
        f.model->runMenuAction(0, QStringLiteral("delete"));
        // Deleting the newest clip leaves the first copied clip alone in the deck.
        QCOMPARE(f.deck.items().size(), 1);
    }

    void wheelStaysWithinTheRow()
    {
        // The new offset is the old one minus the delta, kept between 0 and content minus view:
        // 100 − 4 = 96, and 1190 + 55 = 1245 is held at 2000 − 800 = 1200.
        QCOMPARE(DeckDrawerViewModel::scrolledOffset(100, 4, 2000, 800), 96.0);
        QCOMPARE(DeckDrawerViewModel::scrolledOffset(2, 4, 2000, 800), 0.0);
        QCOMPARE(DeckDrawerViewModel::scrolledOffset(1190, -55, 2000, 800), 1200.0);
        // When the content (500) is narrower than the view (800), the offset is always 0.
        QCOMPARE(DeckDrawerViewModel::scrolledOffset(0, -55, 500, 800), 0.0);
    }
};

QTEST_GUILESS_MAIN(tst_DeckDrawerViewModel)
#include "tst_DeckDrawerViewModel.moc"
