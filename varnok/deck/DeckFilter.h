#pragma once

#include "model/DeckItem.h"

#include <QDateTime>
#include <QStringList>
#include <QStringMatcher>
#include <QTimeZone>

#include <optional>
#include <string>

enum class DateFilterOption { any, today, yesterday, last7Days, last30Days };

namespace DateFilterOptions {
inline const QList<DateFilterOption> allCases{DateFilterOption::any, DateFilterOption::today,
                                              DateFilterOption::yesterday, DateFilterOption::last7Days,
                                              DateFilterOption::last30Days};
QString rawValue(DateFilterOption option);
std::optional<DateFilterOption> fromRawValue(const QString& raw);
} // namespace DateFilterOptions

// The six filters of the drawer. A clip is shown when it passes all of them; none changes the order.
struct DeckFilter {
    QString searchText;
    std::optional<DeckItemKind> selectedKind;
    std::optional<QString> selectedSourceApp;
    DateFilterOption selectedDateFilter = DateFilterOption::any;
    bool showPinnedOnly = false;
    std::optional<QUuid> activePinboardID;

    bool operator==(const DeckFilter&) const = default;
    bool isEmpty() const { return *this == DeckFilter{}; }
    // True when every clip this filter passes is also passed by `wider`: the same filter with a search
    // text that this one's contains. Typing one more letter narrows, so only the shown clips need a look.
    bool narrows(const DeckFilter& wider) const;

    // The clips of `items` that pass, in their order. `now` and `zone` define the calendar days.
    DeckItemList apply(const DeckItemList& items, const QDateTime& now, const QTimeZone& zone) const;
    // Case-insensitive containment of one search text, prepared once for a pass over the deck.
    class Search {
    public:
        // Compares in one normalisation form (NFC), ignoring case but not diacritics: "Café" finds the
        // same word stored decomposed ("Cafe" + U+0301), and "Cafe" finds neither.
        explicit Search(const QString& text);
        bool in(const QString& field) const { return in(field, nullptr, DeckItem::Text::preview); }
        // The same for a text of `owner`, which remembers whether the text is composed already.
        bool in(const QString& field, const DeckItem* owner, DeckItem::Text which) const;

    private:
        // Where an ASCII query occurs in the field as it is, or -1; `seen` gets the bitwise or of the
        // field's code units.
        qsizetype asciiIndexIn(const QString& field, char16_t* seen) const;

        QStringMatcher m_matcher;
        std::u16string m_lower;
        std::u16string m_pattern; // composed
        bool m_ascii = false;
        bool m_caseless = false; // of characters without case only: compared as they are
    };
    static bool searchMatches(const DeckItem& item, const QString& text);
    static bool searchMatches(const DeckItem& item, const Search& search);
    // Distinct source names, sorted by plain code-point order.
    static QStringList availableSourceApps(const DeckItemList& items);
};
