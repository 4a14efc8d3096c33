/*
 * Drives the clip drawer: the filtered clips shown as cards, the selection, the search and the
 * state of a note being added to a board, and it turns keys, notifications and card menu choices
 * into deck changes or pastes. Deck signals and filter changes funnel into refresh, which
 * recomputes the list, replaces the card model only when the clips or their order changed, and
 * then reports changes of the filter identity and content state. Pasting, dismissing and
 * accessibility go through the callbacks in Actions; menu transforms run on a worker thread and
 * are pasted when done. Age labels use a reference time renewed every 30 s while the drawer is on
 * screen.
 */
#include "DeckDrawerViewModel.h"

#include "CardBodies.h"
#include "DeckKeyRouter.h"
#include "capture/TextPayloadBuilder.h"
#include "core/Clock.h"
#include "core/NotificationCenter.h"
#include "core/Notifications.h"
#include "deck/DeckCacheManager.h"
#include "keys/KeyCodes.h"
#include "model/ContentHash.h"
#include "model/Pinboard.h"
#include "paste/TextFormatHelper.h"
#include "settings/AppSettings.h"
#include "theme/Icons.h"

#include <QIcon>
#include <QLocale>
#include <QMimeDatabase>
#include <QTimer>
#include <QUrl>
#include <QVariantMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {
// The source id given to notes typed into a board; boardNote pairs it with the board's title as
// the source name.
const QString customSourceID = QStringLiteral("com.varnok.custom");
} // namespace

DeckDrawerViewModel::DeckDrawerViewModel(DeckCacheManager& deck, NotificationCenter& notifications,
                                         Actions actions, QObject* parent)
    : QObject(parent)
    , m_deck(deck)
    , m_notifications(notifications)
    , m_actions(std::move(actions))
{
    // Set now so ages are right before the timer first fires; the timer itself starts only in
    // setOnScreen.
    m_ageReference = Clock::shared().now();
    m_ageTimer = new QTimer(this);
    m_ageTimer->setInterval(30'000);
    connect(m_ageTimer, &QTimer::timeout, this, [this] {
        m_ageReference = Clock::shared().now();
        Q_EMIT ageReferenceChanged();
    });
    // The shown list and filter start equal to the deck's, so the first refresh compares against
    // them.
    m_items = m_deck.filteredItems();
    m_shownFilter = m_deck.filters().current();
    m_cards.setItems(m_items);
    m_identity = filterIdentity();
    // A reset and a change of boards both take refresh's full pass.
    for (const auto signal : {&DeckCacheManager::itemsReset, &DeckCacheManager::boardsChanged}) {
        connect(&m_deck, signal, this, &DeckDrawerViewModel::refresh);
    }
    connect(&m_deck.filters(), &DeckFilters::changed, this, &DeckDrawerViewModel::refresh);
    connect(&m_deck, &DeckCacheManager::itemInserted, this, &DeckDrawerViewModel::refresh);
    // Older clips come after the cards shown: the selected card stays the selected one.
    connect(&m_deck, &DeckCacheManager::itemsAppended, this, [this] {
        // The flag lives only for this call: refresh reads it to skip moving the selection to the
        // first card.
        m_keepSelection = true;
        refresh();
        m_keepSelection = false;
    });
    // Only the loading state is reported; historyLoading reads it from the deck.
    connect(&m_deck, &DeckCacheManager::loadingFinished, this, &DeckDrawerViewModel::historyLoadingChanged);
    connect(&m_deck, &DeckCacheManager::itemRemoved, this, &DeckDrawerViewModel::refresh);
    connect(&m_deck, &DeckCacheManager::itemMoved, this, &DeckDrawerViewModel::refresh);
    connect(&m_deck, &DeckCacheManager::itemChanged, this, [this](const DeckItemPtr& item) {
        // The row is redrawn whether or not a filter is set.
        m_cards.itemChanged(item);
        // A changed clip (a pin, a board, a link's title, a new time) can enter or leave the list only
        // through a filter; without one the deck is not filtered again for it.
        if (!m_deck.filters().current().isEmpty()) {
            refresh();
        }
    });
    connect(&m_deck, &DeckCacheManager::itemsChanged, this, [this] {
        m_cards.allItemsChanged();
        if (!m_deck.filters().current().isEmpty()) {
            refresh();
        }
    });

    // Any filter change, not just one of the search text, emits searchTextChanged besides the
    // refresh.
    connect(&m_deck.filters(), &DeckFilters::changed, this, &DeckDrawerViewModel::searchTextChanged);
    observe(Notifications::varnokFocusSearch, [this](const QVariant&) { setSearchFocused(true); });
    observe(Notifications::varnokNavigateLeft, [this](const QVariant&) { moveLeft(); });
    observe(Notifications::varnokNavigateRight, [this](const QVariant&) { moveRight(); });
    observe(Notifications::varnokPasteFormatted, [this](const QVariant&) { pasteSelected(false); });
    observe(Notifications::varnokPastePlain, [this](const QVariant&) { pasteSelected(true); });
    observe(Notifications::varnokDeleteSelected, [this](const QVariant&) { deleteSelected(); });
    observe(Notifications::varnokTogglePin, [this](const QVariant&) { togglePinSelected(); });
    observe(Notifications::varnokQuickPaste, [this](const QVariant& object) {
        // Only integer-typed payloads are taken; a string such as "3" does nothing.
        const int type = object.typeId();
        if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt ||
            type == QMetaType::ULongLong) {
            quickPaste(object.toInt());
        }
    });
    run(m_actions.refreshAccessibility);
}

void DeckDrawerViewModel::observe(const QString& name, std::function<void(const QVariant&)> handler)
{
    m_notifications.addObserver(name, this, std::move(handler));
}

void DeckDrawerViewModel::refresh()
{
    // Read before m_items is replaced, so the signal at the end fires only on a real change of
    // state.
    const ContentState stateBefore = contentState();
    // A search that only grew looks at the clips shown, not at the whole deck. Every change of the
    // deck's clips comes here with an unchanged filter and takes the full pass.
    const DeckFilter& filter = m_deck.filters().current();
    // When the filter changed and narrows the shown one, it runs over m_items with the clock's
    // time and zone; in every other case, an unchanged filter included, the deck's filtered list
    // is taken.
    DeckItemList items = filter != m_shownFilter && filter.narrows(m_shownFilter)
                             ? filter.apply(m_items, Clock::shared().now(), Clock::shared().timeZone())
                             : m_deck.filteredItems();
    m_shownFilter = filter;
    // shared_ptr equality compares the clip pointers, so the same clips in the same order leave
    // the model and selection untouched and the views keep their cards.
    const bool sameOrder = std::equal(items.cbegin(), items.cend(), m_items.cbegin(), m_items.cend());
    m_items = std::move(items);
    if (!sameOrder) {
        m_cards.setItems(m_items);
        Q_EMIT itemsChanged();
        if (!m_keepSelection) {
            // A list with other clips or another order selects the first card, unless the caller
            // set m_keepSelection.
            setSelectedIndex(0);
        }
    }
    const QString identity = filterIdentity();
    // Emitted only when the joined text differs, not on every refresh.
    if (identity != m_identity) {
        m_identity = identity;
        Q_EMIT filterIdentityChanged();
    }
    if (contentState() != stateBefore) {
        Q_EMIT contentStateChanged();
    }
}

void DeckDrawerViewModel::setSelectedIndex(int index)
{
    // An unchanged index emits nothing and requests no scroll.
    if (m_selectedIndex == index) {
        return;
    }
    m_selectedIndex = index;
    Q_EMIT selectedIndexChanged();
    // The selection is stored and announced for any index, but a scroll is requested only when
    // isValid accepts it.
    if (isValid(index)) {
        Q_EMIT scrollToSelectedRequested(index);
    }
}

void DeckDrawerViewModel::setShowingAddCardToBoard(bool showing)
{
    if (m_showingAddCardToBoard != showing) {
        m_showingAddCardToBoard = showing;
        Q_EMIT showingAddCardToBoardChanged();
    }
}

void DeckDrawerViewModel::setNewCardText(const QString& text)
{
    if (m_newCardText != text) {
        m_newCardText = text;
        Q_EMIT newCardTextChanged();
    }
}

void DeckDrawerViewModel::setSearchFocused(bool focused)
{
    if (m_isSearchFocused != focused) {
        m_isSearchFocused = focused;
        Q_EMIT isSearchFocusedChanged();
    }
}

std::shared_ptr<Pinboard> DeckDrawerViewModel::activeBoard() const
{
    // Null without an active board id, and also when that id names none of the deck's boards.
    const std::optional<QUuid> id = m_deck.filters().activePinboardID();
    if (!id) {
        return nullptr;
    }
    for (const PinboardPtr& board : m_deck.boards()) {
        if (board->id() == *id) {
            return board;
        }
    }
    return nullptr;
}

bool DeckDrawerViewModel::agesMoveOn() const
{
    // The running timer doubles as the on-screen state.
    return m_ageTimer->isActive();
}

void DeckDrawerViewModel::setOnScreen(bool onScreen)
{
    // Repeating the current state does nothing, so the timer is neither restarted nor stopped
    // twice.
    if (onScreen == m_ageTimer->isActive()) {
        return;
    }
    if (onScreen) {
        // The reference is renewed at once on showing, so ages do not lag up to 30 s behind.
        m_ageReference = Clock::shared().now();
        Q_EMIT ageReferenceChanged();
        m_ageTimer->start();
    } else {
        m_ageTimer->stop();
    }
}

bool DeckDrawerViewModel::historyLoading() const
{
    return !m_deck.isComplete();
}

DeckDrawerViewModel::ContentState DeckDrawerViewModel::contentState() const
{
    // Checked in order: any card, then an empty result of a search, then an empty board versus an
    // empty deck.
    if (!m_items.isEmpty()) {
        return ContentState::Cards;
    }
    if (!m_deck.filters().current().searchText.isEmpty()) {
        return ContentState::NoResults;
    }
    return activeBoard() ? ContentState::EmptyBoard : ContentState::EmptyDeck;
}

QString DeckDrawerViewModel::filterIdentity() const
{
    const DeckFilter& filter = m_deck.filters().current();
    const PinboardPtr board = activeBoard();
    // With nothing chosen this reads "false-all-any-all-" followed by the date filter's raw value;
    // a board appears as its upper-case id without braces.
    return QStringList{
        filter.showPinnedOnly ? QStringLiteral("true") : QStringLiteral("false"),
        board ? board->id().toString(QUuid::WithoutBraces).toUpper() : QStringLiteral("all"),
        filter.selectedKind ? DeckItemKinds::rawValue(*filter.selectedKind) : QStringLiteral("any"),
        filter.selectedSourceApp.value_or(QStringLiteral("all")),
        DateFilterOptions::rawValue(filter.selectedDateFilter),
    }
        .join(u'-');
}

bool DeckDrawerViewModel::handleKey(quint16 keyCode, quint32 modifiers, const QString& characters)
{
    using Kind = DrawerKeyCommand::Kind;
    // Keys with no drawer command return false, leaving them to the caller.
    const std::optional<DrawerKeyCommand> command = DrawerKeyCommand::forKey(keyCode, modifiers, characters);
    if (!command) {
        return false;
    }
    const QString search = m_deck.filters().current().searchText;
    switch (command->kind) {
    case Kind::escape:
        // Escape first clears a search; only with no search does it dismiss the drawer.
        if (!search.isEmpty()) {
            m_deck.filters().setSearchText(QString());
        } else {
            run(m_actions.dismiss, false);
        }
        break;
    case Kind::togglePin:
        togglePinSelected();
        break;
    case Kind::quickPaste:
        quickPaste(command->digit);
        break;
    case Kind::moveLeft:
        moveLeft();
        break;
    case Kind::moveRight:
        moveRight();
        break;
    case Kind::paste:
    case Kind::pastePlain:
        pasteSelected(command->kind == Kind::pastePlain);
        break;
    // Backspace deletes the selected clip only when no search is typed; otherwise it shortens the
    // search and focuses the field.
    case Kind::deleteBackward:
        if (search.isEmpty()) {
            deleteSelected();
        } else {
            m_deck.filters().setSearchText(DeckKeyRouter::withoutLastCharacter(search));
            setSearchFocused(true);
        }
        break;
    case Kind::type:
        // Typed characters extend the search rather than replace it.
        m_deck.filters().setSearchText(search + command->text);
        setSearchFocused(true);
        break;
    }
    return true;
}

void DeckDrawerViewModel::moveLeft()
{
    // Stops at the first card; moveRight stops at the last, and from a selection of -1 it selects
    // the first.
    if (m_selectedIndex >= 1) {
        setSelectedIndex(m_selectedIndex - 1);
    }
}

void DeckDrawerViewModel::moveRight()
{
    if (m_selectedIndex < count() - 1) {
        setSelectedIndex(m_selectedIndex + 1);
    }
}

void DeckDrawerViewModel::pasteSelected(bool plainText)
{
    // Without a valid selection the first card is pasted; an empty list pastes nothing.
    if (isValid(m_selectedIndex)) {
        const DeckItemPtr item = m_items.at(m_selectedIndex);
        pasteItem(item, plainText);
    } else if (!m_items.isEmpty()) {
        const DeckItemPtr item = m_items.first();
        pasteItem(item, plainText);
    }
}

void DeckDrawerViewModel::quickPaste(int digit)
{
    // Digits 1 to 9 stand for the first nine cards: 3 selects and pastes the third; a digit beyond
    // the list does nothing.
    if (digit >= 1 && digit <= 9 && isValid(digit - 1)) {
        setSelectedIndex(digit - 1);
        const DeckItemPtr item = m_items.at(digit - 1);
        pasteItem(item, false);
    }
}

void DeckDrawerViewModel::deleteSelected()
{
    deleteAt(m_selectedIndex);
}

void DeckDrawerViewModel::deleteAt(int index)
{
    if (!isValid(index)) {
        return;
    }
    // The drawer's own deletion keeps the selection where it was, clamped to the shorter list.
    m_keepSelection = true;
    const DeckItemPtr item = m_items.at(index); // the list is replaced while the deck reports the removal
    m_deck.deleteItem(item);
    // refresh runs directly with m_keepSelection set, so the selection is not reset to the first
    // card.
    refresh();
    m_keepSelection = false;
    // Deleting the last of 5 cards at index 4 leaves 4 cards and selects index 3; an emptied list
    // selects 0.
    if (m_selectedIndex >= count()) {
        setSelectedIndex(std::max(count() - 1, 0));
    }
}

void DeckDrawerViewModel::togglePinSelected()
{
    togglePinAt(m_selectedIndex);
}

void DeckDrawerViewModel::togglePinAt(int index)
{
    if (isValid(index)) {
        const DeckItemPtr item = m_items.at(index);
        m_deck.togglePin(item);
    }
}

void DeckDrawerViewModel::pasteAt(int index, bool plainText)
{
    if (isValid(index)) {
        const DeckItemPtr item = m_items.at(index);
        pasteItem(item, plainText);
    }
}

void DeckDrawerViewModel::pasteItem(const DeckItemPtr& item, bool plainText)
{
    if (item) {
        // The drawer is dismissed before the paste action runs; pasteCustomText keeps the same
        // order.
        run(m_actions.dismiss, true);
        run(m_actions.paste, item, plainText);
    }
}

void DeckDrawerViewModel::pasteCustomText(const QString& text)
{
    run(m_actions.dismiss, true);
    run(m_actions.pasteText, text);
}

QString DeckDrawerViewModel::searchText() const
{
    return m_deck.filters().current().searchText;
}

void DeckDrawerViewModel::setSearchText(const QString& text)
{
    m_deck.filters().setSearchText(text);
}

QString DeckDrawerViewModel::activeBoardTitle() const
{
    const PinboardPtr board = activeBoard();
    return board ? board->title() : QString();
}

QString DeckDrawerViewModel::activeBoardEmoji() const
{
    const PinboardPtr board = activeBoard();
    return board ? board->emoji() : QString();
}

QString DeckDrawerViewModel::ageText(const QDateTime& createdAt, const QDateTime& reference) const
{
    // An invalid reference falls back to the clock's present time; a createdAt in the future gives
    // negative seconds and "Just now".
    const qint64 seconds = createdAt.secsTo(reference.isValid() ? reference : Clock::shared().now());
    if (seconds < 60) {
        return QStringLiteral("Just now");
    }
    if (seconds < 3600) {
        // 150 s reads "2m ago" and 7,200 s "2h ago"; from a day on, the day and month in the
        // clock's time zone.
        return QStringLiteral("%1m ago").arg(seconds / 60);
    }
    if (seconds < 86400) {
        return QStringLiteral("%1h ago").arg(seconds / 3600);
    }
    return QLocale().toString(createdAt.toTimeZone(Clock::shared().timeZone()).date(),
                              QStringLiteral("d MMM"));
}

QString DeckDrawerViewModel::keyCapText(int index) const
{
    // Only the first nine cards get a key cap: index 0 shows the command modifier's name and "+1".
    if (index < 0 || index > 8) {
        return {};
    }
    return KeyCodes::modifierName(KeyCodes::commandMask) + QStringLiteral("+%1").arg(index + 1);
}

QString DeckDrawerViewModel::highlighted(const QString& text, bool light) const
{
    return CardBodies::highlightedHtml(text, light);
}

QString DeckDrawerViewModel::rgbLine(const QString& code) const
{
    return CardBodies::rgbComponents(code);
}

QString DeckDrawerViewModel::localFilePath(const QString& urlText) const
{
    const QUrl url(urlText);
    // Invalid or non-file URLs give an empty path.
    return url.isValid() && url.isLocalFile() ? url.toLocalFile() : QString();
}

QString DeckDrawerViewModel::appIconSource(const QString& identity) const
{
    // m_hasAppIcon may be unset; then, as for an unknown app, no icon source is given.
    if (identity.isEmpty() || !m_hasAppIcon || !m_hasAppIcon(identity)) {
        return {};
    }
    return QStringLiteral("image://varnok/appicon/") + identity;
}

QString DeckDrawerViewModel::fileIconSource(const QString& path) const
{
    if (path.isEmpty()) {
        return {};
    }
    if (Icons::fileType(path).isNull()) {
        return {};
    }
    // The path is percent-encoded so its slashes and spaces stay inside the image URL's last
    // segment.
    return QStringLiteral("image://varnok/fileicon/") + QString::fromUtf8(QUrl::toPercentEncoding(path));
}

namespace {
// What a card's menu offers; each has one name, which the menu entries carry and runMenuAction reads.
enum class CardAction {
    paste,
    pastePlain,
    prettify,
    minify,
    camelCase,
    snakeCase,
    uppercase,
    lowercase,
    dataURL,
    base64,
    togglePin,
    removeFromBoard,
    remove,
};

// Pairs each menu action with the name its entry carries; remove is named "delete". Both lookups
// scan this table, an unknown name giving none.
struct CardActionName {
    CardAction action;
    const char* name;
};
constexpr CardActionName cardActionNames[] = {
    {CardAction::paste, "paste"},         {CardAction::pastePlain, "pastePlain"},
    {CardAction::prettify, "prettify"},   {CardAction::minify, "minify"},
    {CardAction::camelCase, "camel"},     {CardAction::snakeCase, "snake"},
    {CardAction::uppercase, "upper"},     {CardAction::lowercase, "lower"},
    {CardAction::dataURL, "dataURL"},     {CardAction::base64, "base64"},
    {CardAction::togglePin, "togglePin"}, {CardAction::removeFromBoard, "removeFromBoard"},
    {CardAction::remove, "delete"},
};
// The entry for one board in "Add to Board": this prefix and the board's id.
const QLatin1String boardActionPrefix("board:");

QString nameOf(CardAction action)
{
    for (const CardActionName& entry : cardActionNames) {
        if (entry.action == action) {
            return QLatin1String(entry.name);
        }
    }
    return {};
}

std::optional<CardAction> cardActionNamed(const QString& name)
{
    for (const CardActionName& entry : cardActionNames) {
        if (name == QLatin1String(entry.name)) {
            return entry.action;
        }
    }
    return std::nullopt;
}
} // namespace

QVariantList DeckDrawerViewModel::menuEntries(int index) const
{
    // An index outside the list gives an empty menu.
    if (!isValid(index)) {
        return {};
    }
    const DeckItem& item = *m_items.at(index);
    const auto entry = [](const QString& text, const QString& action) {
        return QVariantMap{{"text", text}, {"action", action}};
    };
    const auto actionEntry = [&entry](const QString& text, CardAction action) {
        return entry(text, nameOf(action));
    };
    const QVariantMap separator{{"separator", true}};
    QVariantList entries{actionEntry(QStringLiteral("Paste"), CardAction::paste)};
    if (item.kind() != DeckItemKind::image) {
        entries << actionEntry(QStringLiteral("Paste as Plain Text"), CardAction::pastePlain);
    }

    // At most one transform submenu, chosen from the clip's kind and what the deck holds of it in memory:
    // opening the menu never reads a clip's file (a long text's can be 50 MiB).
    QVariantList transforms;
    QString transformTitle;
    if (item.kind() == DeckItemKind::image) {
        // Picture transforms are offered only when the clip has a payload or thumbnail file to
        // read later.
        if (item.payloadFilename() || item.thumbnailFilename()) {
            transformTitle = QStringLiteral("Format Image & Paste");
            transforms << actionEntry(QStringLiteral("Base64 Data URL (data:image/...)"), CardAction::dataURL)
                       << actionEntry(QStringLiteral("Base64 (Raw String)"), CardAction::base64);
        }
    } else if (item.kind() != DeckItemKind::url) {
        // A text kept in a file of its own is long: no link, and JSON when it begins like JSON (its
        // formatting pastes it unchanged should it not be JSON after all).
        const bool inFile = item.payloadFilename() && (!item.rawText() || item.rawText()->isEmpty());
        // A clip kept in a file contributes no text here; others use their raw text, or the
        // preview without it.
        const QString text = inFile ? QString() : item.rawText().value_or(item.previewText());
        const QString start = item.previewText().trimmed();
        // A text in a file is guessed to be JSON from its preview's first character; a text in
        // memory is validated in full.
        const bool json =
            inFile ? start.startsWith(u'{') || start.startsWith(u'[') : TextFormatHelper::isValidJSON(text);
        // A text that is a URL string gets no transform submenu at all.
        if (inFile || (!text.isEmpty() && !TextFormatHelper::isURLString(text))) {
            if (json) {
                transformTitle = QStringLiteral("Format JSON & Paste");
                transforms << actionEntry(QStringLiteral("Prettify (Multi-line Indented)"),
                                          CardAction::prettify)
                           << actionEntry(QStringLiteral("Minify (Compact Single Line)"), CardAction::minify);
            } else if (item.kind() == DeckItemKind::text || item.kind() == DeckItemKind::code) {
                transformTitle = QStringLiteral("Format Text & Paste");
                transforms << actionEntry(QStringLiteral("Camel Case (camelCase)"), CardAction::camelCase)
                           << actionEntry(QStringLiteral("Snake Case (snake_case)"), CardAction::snakeCase)
                           << actionEntry(QStringLiteral("All Uppercase (ABC)"), CardAction::uppercase)
                           << actionEntry(QStringLiteral("All Lowercase (abc)"), CardAction::lowercase);
            }
        }
    }
    if (!transforms.isEmpty()) {
        entries << separator << QVariantMap{{"text", transformTitle}, {"submenu", transforms}};
    }

    entries << separator
            << actionEntry(item.isPinned() ? QStringLiteral("Unpin") : QStringLiteral("Pin"),
                           CardAction::togglePin);
    entries << separator;
    // The board submenu appears only when boards exist; each entry carries the prefix and the
    // board's id without braces, which runMenuAction reads back.
    const QList<PinboardPtr> boards = m_deck.boards();
    if (!boards.isEmpty()) {
        QVariantList boardEntries;
        for (const PinboardPtr& board : boards) {
            boardEntries << entry(board->emoji() + u' ' + board->title(),
                                  boardActionPrefix + board->id().toString(QUuid::WithoutBraces));
        }
        entries << QVariantMap{{"text", QStringLiteral("Add to Board")}, {"submenu", boardEntries}};
        // Shown only for a clip already on a board, and only when boards exist.
        if (item.pinboardID()) {
            entries << actionEntry(QStringLiteral("Remove from Board"), CardAction::removeFromBoard);
        }
        entries << separator;
    }
    QVariantMap remove = actionEntry(QStringLiteral("Delete"), CardAction::remove);
    // The view reads this flag to mark the entry destructive.
    remove.insert(QStringLiteral("destructive"), true);
    entries << remove;
    return entries;
}

namespace {
// The text that a transform of the menu makes of a clip: a job for another thread. A clip's texts and the
// name of its payload file never change; the names of a picture's files may (a thumbnail made again), so
// they are taken here.
std::function<QString()> transformOf(const DeckItemPtr& item, CardAction action,
                                     const PayloadReader* payloads)
{
    // Taken now, on the caller's thread; the job copies this list, the clip pointer, the action
    // and the reader pointer.
    const QStringList pictureFiles = item->imageFilenames();
    return [=] {
        const auto text = [&] {
            // Without a PayloadReader the text falls back to raw or preview text and a picture to
            // empty data.
            return payloads ? item->resolvedText(*payloads) : item->rawText().value_or(item->previewText());
        };
        const auto image = [&] {
            return payloads ? DeckItem::resolvedImageData(pictureFiles, *payloads).value_or(QByteArray())
                            : QByteArray();
        };
        switch (action) {
        case CardAction::prettify: {
            const QString source = text();
            // Text that is not JSON is pasted unchanged; minify falls back the same way.
            return TextFormatHelper::beautifyJSON(source).value_or(source);
        }
        case CardAction::minify: {
            const QString source = text();
            return TextFormatHelper::minifyJSON(source).value_or(source);
        }
        case CardAction::camelCase:
            return TextFormatHelper::toCamelCase(text(), QLocale());
        case CardAction::snakeCase:
            return TextFormatHelper::toSnakeCase(text(), QLocale());
        case CardAction::uppercase:
            return TextFormatHelper::toUppercase(text(), QLocale());
        case CardAction::lowercase:
            return TextFormatHelper::toLowercase(text(), QLocale());
        case CardAction::dataURL:
            return TextFormatHelper::toBase64DataURL(image());
        case CardAction::base64:
            return TextFormatHelper::toBase64(image());
        default:
            // Actions that are not transforms produce an empty text.
            return QString();
        }
    };
}
} // namespace

void DeckDrawerViewModel::runMenuAction(int index, const QString& action)
{
    if (!isValid(index)) {
        return;
    }
    // The clip is held before any action, since deleting or moving it can replace m_items.
    const DeckItemPtr item = m_items.at(index);
    if (action.startsWith(boardActionPrefix)) {
        // A malformed id parses as the null id.
        const QUuid id(action.mid(boardActionPrefix.size()));
        for (const PinboardPtr& board : m_deck.boards()) {
            if (board->id() == id) {
                // The loop goes on after a match, so every board with that id is offered the clip.
                m_deck.putOnBoard(item, board);
            }
        }
        return;
    }
    const std::optional<CardAction> known = cardActionNamed(action);
    if (!known) {
        return;
    }
    switch (*known) {
    case CardAction::paste:
    case CardAction::pastePlain:
        pasteItem(item, *known == CardAction::pastePlain);
        break;
    case CardAction::prettify:
    case CardAction::minify:
    case CardAction::camelCase:
    case CardAction::snakeCase:
    case CardAction::uppercase:
    case CardAction::lowercase:
    case CardAction::dataURL:
    case CardAction::base64:
        // m_payloads may be null; the job then works from the texts the clip holds.
        pasteWhenMade(transformOf(item, *known, m_payloads));
        break;
    case CardAction::togglePin:
        m_deck.togglePin(item);
        break;
    case CardAction::removeFromBoard:
        m_deck.takeOffBoard(item);
        break;
    case CardAction::remove:
        // Deletion goes through deleteAt so the selection is kept and clamped.
        deleteAt(index);
        break;
    }
}

void DeckDrawerViewModel::pasteWhenMade(std::function<QString()> make)
{
    // The drawer goes at once; reading the clip (up to 50 MiB) and rewriting it happen away from the main
    // thread, and the result is pasted when it is there.
    run(m_actions.dismiss, true);
    // With this as context the result is pasted in this object's thread, and not at all if the
    // view model is gone first.
    QtConcurrent::run(std::move(make)).then(this, [this](const QString& result) {
        run(m_actions.pasteText, result);
    });
}

void DeckDrawerViewModel::setSettings(AppSettings* settings)
{
    m_settings = settings;
    // A null settings object leaves nothing connected.
    if (settings) {
        connect(settings, &AppSettings::showImagePreviewsChanged, this,
                &DeckDrawerViewModel::showImagePreviewsChanged);
    }
}

bool DeckDrawerViewModel::showImagePreviews() const
{
    // Without settings previews are shown.
    return !m_settings || m_settings->showImagePreviews();
}

void DeckDrawerViewModel::showAllImages()
{
    if (m_settings) {
        m_settings->setShowImagePreviews(true);
    }
}

void DeckDrawerViewModel::clearSearch()
{
    m_deck.filters().setSearchText(QString());
}

DeckItem::Attributes DeckDrawerViewModel::boardNote(const QString& text, const Pinboard& board)
{
    const QString trimmed = text.trimmed();
    // A note counts as code when it starts with '{' or contains "func " or "let ": "let x = 1" is
    // code, "hello" is text.
    const bool code = trimmed.startsWith(u'{') || trimmed.contains(QLatin1String("func ")) ||
                      trimmed.contains(QLatin1String("let "));
    // The hash and the size in bytes are of the trimmed text; the note is unpinned, stamped with
    // the clock's present time and tied to the board.
    return DeckItem::Attributes{
        .id = QUuid::createUuid(),
        .contentHash = ContentHash::sha256(trimmed),
        .kind = code ? DeckItemKind::code : DeckItemKind::text,
        .previewText = trimmed,
        .rawText = trimmed,
        .payloadFilename = std::nullopt,
        .thumbnailFilename = std::nullopt,
        .payloadSizeBytes = trimmed.toUtf8().size(),
        .sourceAppBundleID = customSourceID,
        .sourceAppName = board.title(),
        .headerTintHex = board.badgeColorHex(),
        .metadataSubtitle = TextPayloadBuilder::linesText(TextPayloadBuilder::lineCount(trimmed)),
        .urlTitle = std::nullopt,
        .urlDomain = std::nullopt,
        .urlHeroImageFilename = std::nullopt,
        .createdAt = Clock::shared().now(),
        .isPinned = false,
        .pinboardID = board.id(),
    };
}

bool DeckDrawerViewModel::addToBoard()
{
    const PinboardPtr board = activeBoard();
    // Nothing is added without an active board or when canAddToBoard refuses.
    if (!board || !canAddToBoard()) {
        return false;
    }
    // Only after the upsert are the typed text cleared and the add sheet closed.
    m_deck.upsertItem(std::make_shared<DeckItem>(boardNote(m_newCardText, *board)));
    setNewCardText(QString());
    setShowingAddCardToBoard(false);
    return true;
}

void DeckDrawerViewModel::cancelAddToBoard()
{
    setShowingAddCardToBoard(false);
    setNewCardText(QString());
}

double DeckDrawerViewModel::wheelDelta(double scrollingDeltaX, double scrollingDeltaY, double legacyDeltaY,
                                       bool precise)
{
    // A horizontal delta wins; vertical deltas count only when it is 0.
    if (scrollingDeltaX != 0) {
        return scrollingDeltaX * (precise ? preciseHorizontalFactor : wheelHorizontalFactor);
    }
    if (scrollingDeltaY != 0 || legacyDeltaY != 0) {
        // A precise device uses only scrollingDeltaY, ignoring the legacy delta; a wheel falls
        // back to the legacy delta when scrollingDeltaY is 0, so 120 gives 120 ×
        // legacyVerticalFactor.
        if (precise) {
            return scrollingDeltaY * preciseVerticalFactor;
        }
        return scrollingDeltaY != 0 ? scrollingDeltaY * wheelVerticalFactor
                                    : legacyDeltaY * legacyVerticalFactor;
    }
    return 0;
}

QVariant DeckDrawerViewModel::wheelScrolledOffset(double offset, double deltaX, double deltaY, bool precise,
                                                  double contentWidth, double viewWidth) const
{
    // A legacy delta of 0 is passed, so an event with no scrolling deltas yields an empty QVariant
    // and no new offset.
    const double delta = wheelDelta(deltaX, deltaY, 0, precise);
    if (delta == 0) {
        return {};
    }
    return scrolledOffset(offset, delta, contentWidth, viewWidth);
}

double DeckDrawerViewModel::scrolledOffset(double offset, double delta, double contentWidth, double viewWidth)
{
    // Offset 100, delta 150, content 1,000, view 400: clamp(-50, 0, 600) gives 0; content narrower
    // than the view pins the offset at 0.
    return std::clamp(offset - delta, 0.0, std::max(contentWidth - viewWidth, 0.0));
}
