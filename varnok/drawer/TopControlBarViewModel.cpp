/*
 * Turns the deck's filter state and item list into what the drawer's top bar shows, and turns the
 * bar's presses into calls on the deck's filters and boards. The deck's content signals drop the
 * cached counts and source-app list and emit `changed`. QML then reads the properties again, and
 * each getter rebuilds its value from the deck's current filter. A filter change emits `changed`
 * only when something other than the search text differs. Board creation goes through the
 * new-board fields, which the form edits one by one before `createBoard` hands them to the deck.
 */
#include "TopControlBarViewModel.h"

#include "deck/DeckCacheManager.h"
#include "model/Pinboard.h"

#include <QVariantMap>

TopControlBarViewModel::TopControlBarViewModel(DeckCacheManager& deck, QObject* parent)
    : QObject(parent)
    , m_deck(deck)
{
    // Starting from the current filter gives `deckFilterChanged` something to compare against from
    // its first call. The search text is cleared here as well, so the comparison never counts it.
    m_shownFilter = m_deck.filters().current();
    m_shownFilter.searchText.clear();
    connect(&m_deck.filters(), &DeckFilters::changed, this, &TopControlBarViewModel::deckFilterChanged);
    // Boards changing leaves the item counts cached. `counts()` keys its per-board numbers by
    // UUID, so a board it has not counted reads as 0 in `chips()`.
    connect(&m_deck, &DeckCacheManager::boardsChanged, this, &TopControlBarViewModel::changed);
    connect(&m_deck, &DeckCacheManager::itemsReset, this, &TopControlBarViewModel::deckContentsChanged);
    connect(&m_deck, &DeckCacheManager::itemInserted, this, &TopControlBarViewModel::deckContentsChanged);
    connect(&m_deck, &DeckCacheManager::itemRemoved, this, &TopControlBarViewModel::deckContentsChanged);
    connect(&m_deck, &DeckCacheManager::itemChanged, this, &TopControlBarViewModel::deckContentsChanged);
    connect(&m_deck, &DeckCacheManager::itemsChanged, this, &TopControlBarViewModel::deckContentsChanged);
    connect(&m_deck, &DeckCacheManager::itemsAppended, this, &TopControlBarViewModel::deckContentsChanged);
    connect(&m_deck, &DeckCacheManager::loadingFinished, this, &TopControlBarViewModel::deckContentsChanged);
}

// Empties both caches rather than updating them. The next read of `chips` or `sourceApps` rebuilds
// them from the whole deck.
void TopControlBarViewModel::deckContentsChanged()
{
    m_counts.reset();
    m_sourceApps.reset();
    Q_EMIT changed();
}

void TopControlBarViewModel::deckFilterChanged()
{
    DeckFilter filter = m_deck.filters().current();
    filter.searchText.clear();
    // With the search text cleared on both sides, typing "ab" into the search compares equal here
    // and emits nothing.
    if (filter != m_shownFilter) {
        m_shownFilter = std::move(filter);
        Q_EMIT changed();
    }
}

// Built on first use after a cache reset, then reused by every `chips()` call until the deck's
// contents change again.
const TopControlBarViewModel::Counts& TopControlBarViewModel::counts() const
{
    if (!m_counts) {
        Counts counts;
        const DeckItemList& items = m_deck.items();
        counts.all = items.size();
        for (const DeckItemPtr& item : items) {
            // An item that is both pinned and on a board is counted in both `pinned` and that
            // board's entry. Items with no board count only towards `all`.
            counts.pinned += item->isPinned() ? 1 : 0;
            if (item->pinboardID()) {
                ++counts.perBoard[*item->pinboardID()];
            }
        }
        m_counts = std::move(counts);
    }
    return *m_counts;
}

const QStringList& TopControlBarViewModel::curatedEmojis()
{
    static const QStringList emojis{
        QStringLiteral("🔑"),       QStringLiteral("📌"),      QStringLiteral("💼"),
        QStringLiteral("🎨"),       QStringLiteral("💻"),      QStringLiteral("🚀"),
        QStringLiteral("💡"),       QStringLiteral("📝"),      QStringLiteral("⭐️"),
        QStringLiteral("🛠️"), QStringLiteral("📚"),      QStringLiteral("🏷️"),
        QStringLiteral("🔍"),       QStringLiteral("⚡️"), QStringLiteral("🎯"),
        QStringLiteral("🔒"),       QStringLiteral("📦"),      QStringLiteral("🌐"),
        QStringLiteral("📸"),    QStringLiteral("💬"),      QStringLiteral("🧪"),
        QStringLiteral("📊"),       QStringLiteral("☕️"), QStringLiteral("💎"),
        QStringLiteral("❤️"),  QStringLiteral("🔥"),      QStringLiteral("📂"),
        QStringLiteral("✨"),
    };
    return emojis;
}

const QStringList& TopControlBarViewModel::curatedColors()
{
    static const QStringList colors{QStringLiteral("#BF5AF2"), QStringLiteral("#0A84FF"),
                                    QStringLiteral("#30D158"), QStringLiteral("#FF9F0A"),
                                    QStringLiteral("#FF453A"), QStringLiteral("#64D2FF")};
    return colors;
}

QString TopControlBarViewModel::capitalized(const QString& raw)
{
    // Lower-cases everything after the first character, so a raw value of "IMAGE" or "image" both
    // give "Image". An empty string comes back as it is.
    return raw.isEmpty() ? raw : raw.left(1).toUpper() + raw.mid(1).toLower();
}

// Only the kind, source app and date filters count here. The pinned-only and board chips and the
// search text never make this true.
bool TopControlBarViewModel::hasActiveFilter() const
{
    const DeckFilter& filter = m_deck.filters().current();
    return filter.selectedKind || filter.selectedSourceApp ||
           filter.selectedDateFilter != DateFilterOption::any;
}

// Joins the active filters in a fixed order: kind, then app, then date. For example, a kind whose
// raw value is "image" together with app "Notes" gives "Image, Notes". With no filter active, the
// label is "Filters".
QString TopControlBarViewModel::filterLabel() const
{
    const DeckFilter& filter = m_deck.filters().current();
    QStringList parts;
    if (filter.selectedKind) {
        parts << capitalized(DeckItemKinds::rawValue(*filter.selectedKind));
    }
    if (filter.selectedSourceApp) {
        parts << *filter.selectedSourceApp;
    }
    if (filter.selectedDateFilter != DateFilterOption::any) {
        parts << DateFilterOptions::rawValue(filter.selectedDateFilter);
    }
    return parts.isEmpty() ? QStringLiteral("Filters") : parts.join(QStringLiteral(", "));
}

QString TopControlBarViewModel::typeMenuTitle() const
{
    const auto& kind = m_deck.filters().current().selectedKind;
    return QStringLiteral("Type: ") +
           (kind ? capitalized(DeckItemKinds::rawValue(*kind)) : QStringLiteral("Any"));
}

QString TopControlBarViewModel::appMenuTitle() const
{
    return QStringLiteral("App: ") +
           m_deck.filters().current().selectedSourceApp.value_or(QStringLiteral("All"));
}

QString TopControlBarViewModel::dateMenuTitle() const
{
    return QStringLiteral("Date: ") +
           DateFilterOptions::rawValue(m_deck.filters().current().selectedDateFilter);
}

// Follows the order of `DeckItemKinds::allCases`, so menu entry i is the index `selectKind`
// expects.
QStringList TopControlBarViewModel::kindNames() const
{
    QStringList names;
    for (const DeckItemKind kind : DeckItemKinds::allCases) {
        names << capitalized(DeckItemKinds::rawValue(kind));
    }
    return names;
}

// Asks the deck once, then serves the cached list until an item signal clears it.
QStringList TopControlBarViewModel::sourceApps() const
{
    if (!m_sourceApps) {
        m_sourceApps = m_deck.availableSourceApps();
    }
    return *m_sourceApps;
}

// Same order as `DateFilterOptions::allCases`, which `selectDateFilter` indexes into.
QStringList TopControlBarViewModel::dateFilters() const
{
    QStringList names;
    for (const DateFilterOption option : DateFilterOptions::allCases) {
        names << DateFilterOptions::rawValue(option);
    }
    return names;
}

QVariantList TopControlBarViewModel::chips() const
{
    const DeckFilter& filter = m_deck.filters().current();
    const Counts& counted = counts();
    // Until the whole history is read the counts would be too low: the chips say so instead.
    const bool counting = !m_deck.isComplete();
    // The "all" chip is active only when neither the pinned chip nor a board chip is.
    QVariantList chips{
        QVariantMap{{"kind", "all"},
                    {"id", QString()},
                    {"label", QStringLiteral("All")},
                    {"emoji", QString()},
                    {"title", QStringLiteral("All")},
                    {"count", int(counted.all)},
                    {"counting", counting},
                    {"active", !filter.showPinnedOnly && !filter.activePinboardID}},
        QVariantMap{{"kind", "pinned"},
                    {"id", QString()},
                    {"label", QStringLiteral("📌 Pinned")},
                    {"emoji", QStringLiteral("📌")},
                    {"title", QStringLiteral("Pinned")},
                    {"count", int(counted.pinned)},
                    {"counting", counting},
                    {"active", filter.showPinnedOnly}},
    };
    for (const PinboardPtr& board : m_deck.boards()) {
        chips << QVariantMap{{"kind", "board"},
                             {"id", board->id().toString(QUuid::WithoutBraces)},
                             {"label", board->emoji() + u' ' + board->title()},
                             {"emoji", board->emoji()},
                             {"title", board->title()},
                             {"count", int(counted.perBoard.value(board->id()))},
                             {"counting", counting},
                             {"active", filter.activePinboardID == board->id()},
                             {"color", board->badgeColorHex()}};
    }
    return chips;
}

void TopControlBarViewModel::setUpdateAvailable(bool available)
{
    if (m_updateAvailable != available) {
        m_updateAvailable = available;
        Q_EMIT updateAvailableChanged();
    }
}

// Any index outside `allCases`, such as the menu's -1, clears the kind filter instead of being
// ignored.
void TopControlBarViewModel::selectKind(int index)
{
    m_deck.filters().setSelectedKind(index >= 0 && index < DeckItemKinds::allCases.size()
                                         ? std::optional<DeckItemKind>(DeckItemKinds::allCases.at(index))
                                         : std::nullopt);
}

void TopControlBarViewModel::selectSourceApp(const QString& name)
{
    m_deck.filters().setSelectedSourceApp(name.isEmpty() ? std::nullopt : std::optional<QString>(name));
}

void TopControlBarViewModel::selectDateFilter(int index)
{
    // An index outside the options is ignored and leaves the date filter unchanged. This differs
    // from `selectKind`, which clears its filter in that case.
    if (index >= 0 && index < DateFilterOptions::allCases.size()) {
        m_deck.filters().setSelectedDateFilter(DateFilterOptions::allCases.at(index));
    }
}

// Leaves the pinned-only flag, the active board and the search text as they are.
void TopControlBarViewModel::resetFilters()
{
    m_deck.filters().setSelectedKind(std::nullopt);
    m_deck.filters().setSelectedSourceApp(std::nullopt);
    m_deck.filters().setSelectedDateFilter(DateFilterOption::any);
}

// The "all" chip clears both the pinned flag and the board. "pinned" toggles the flag and drops
// any board. Pressing the active board's chip again deselects it, and pressing another board
// selects it and turns pinned-only off. Any other `kind` does nothing.
void TopControlBarViewModel::pressChip(const QString& kind, const QString& id)
{
    if (kind == QLatin1String("all")) {
        m_deck.filters().setShowPinnedOnly(false);
        m_deck.filters().setActivePinboardID(std::nullopt);
    } else if (kind == QLatin1String("pinned")) {
        m_deck.filters().setShowPinnedOnly(!m_deck.filters().current().showPinnedOnly);
        m_deck.filters().setActivePinboardID(std::nullopt);
    } else if (kind == QLatin1String("board")) {
        const QUuid board(id);
        m_deck.filters().setShowPinnedOnly(false);
        m_deck.filters().setActivePinboardID(
            m_deck.filters().activePinboardID() == board ? std::nullopt : std::optional<QUuid>(board));
    }
}

// Looks up the deck's own board object, since the deck deletes by pointer. An id that matches no
// board does nothing.
void TopControlBarViewModel::deleteBoard(const QString& id)
{
    for (const PinboardPtr& board : m_deck.boards()) {
        if (board->id() == QUuid(id)) {
            m_deck.deleteBoard(board);
            return;
        }
    }
}

void TopControlBarViewModel::setNewBoardTitle(const QString& title)
{
    if (m_newBoardTitle != title) {
        m_newBoardTitle = title;
        Q_EMIT newBoardChanged();
    }
}

void TopControlBarViewModel::setNewBoardEmoji(const QString& emoji)
{
    if (m_newBoardEmoji != emoji) {
        m_newBoardEmoji = emoji;
        Q_EMIT newBoardChanged();
    }
}

void TopControlBarViewModel::setNewBoardColor(const QString& color)
{
    if (m_newBoardColor != color) {
        m_newBoardColor = color;
        Q_EMIT newBoardChanged();
    }
}

void TopControlBarViewModel::setShowingNewBoardSheet(bool showing)
{
    if (m_showingNewBoardSheet != showing) {
        m_showingNewBoardSheet = showing;
        Q_EMIT newBoardChanged();
    }
}

// A title made only of spaces is refused and the form stays as it is.
bool TopControlBarViewModel::createBoard()
{
    if (!canCreateBoard()) {
        return false;
    }
    m_deck.createBoard(m_newBoardTitle.trimmed(), m_newBoardEmoji, m_newBoardColor);
    // The emoji and colour are kept for the next board. Only the title is cleared.
    m_newBoardTitle.clear();
    // The flag is set directly rather than through its setter, so the one emit below covers both
    // the title and the sheet.
    m_showingNewBoardSheet = false;
    Q_EMIT newBoardChanged();
    return true;
}
