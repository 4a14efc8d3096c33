#include "DeckFilter.h"

#include <QSet>

#include <vector>

#include <limits>

#include <algorithm>

namespace DateFilterOptions {

QString rawValue(DateFilterOption option)
{
    switch (option) {
    case DateFilterOption::any:
        return QStringLiteral("Any");
    case DateFilterOption::today:
        return QStringLiteral("Today");
    case DateFilterOption::yesterday:
        return QStringLiteral("Yesterday");
    case DateFilterOption::last7Days:
        return QStringLiteral("Last 7 Days");
    case DateFilterOption::last30Days:
        break;
    }
    return QStringLiteral("Last 30 Days");
}

std::optional<DateFilterOption> fromRawValue(const QString& raw)
{
    for (DateFilterOption option : allCases) {
        if (rawValue(option) == raw) {
            return option;
        }
    }
    return std::nullopt;
}

} // namespace DateFilterOptions

namespace {
// The moment a wall clock in `zone` shows `time` on `date`. A time that a change to summer time skips does
// not exist; the clock then reads the first time after the gap.
QDateTime wallClock(const QDate& date, const QTime& time, const QTimeZone& zone)
{
    QDateTime at(date, time, zone);
    for (int quarter = 1; !at.isValid() && quarter <= 12; ++quarter) {
        const QTime later = time.addSecs(quarter * 15 * 60);
        at = later < time ? date.addDays(1).startOfDay(zone) : QDateTime(date, later, zone);
    }
    return at;
}
} // namespace

namespace {

// What it takes to tell, in one pass, whether a text is already in the composed form (NFC), so that only
// the few texts that are not get normalised before a search: the characters that never stay as they are,
// the characters that may join the one before them, and the pairs that do join.
class ComposedFormCheck {
public:
    static const ComposedFormCheck& instance()
    {
        static const ComposedFormCheck check;
        return check;
    }

    // True when `text` is certainly in NFC; false when it may not be.
    bool isComposed(const QString& text) const
    {
        const char16_t* s = reinterpret_cast<const char16_t*>(text.constData());
        const qsizetype n = text.size();
        char32_t previous = 0;
        int lastClass = 0;
        for (qsizetype i = 0; i < n; ++i) {
            char32_t c = s[i];
            if (c < 0x300) {
                previous = c;
                lastClass = 0;
                continue;
            }
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
                c = QChar::surrogateToUcs4(char16_t(c), s[++i]);
            }
            const int combiningClass = QChar::combiningClass(c);
            // Marks out of their canonical order are reordered.
            if (combiningClass != 0 && lastClass > combiningClass) {
                return false;
            }
            if (changes(c)) {
                return false;
            }
            if (mayJoin(c)) {
                // Only a character right after a starter is looked at closely; anything else is normalised.
                if (lastClass != 0 || joins(previous, c)) {
                    return false;
                }
            }
            previous = c;
            lastClass = combiningClass;
        }
        return true;
    }

private:
    ComposedFormCheck()
    {
        for (char32_t c = 0; c <= QChar::LastValidCodePoint; ++c) {
            if (c >= 0xAC00 && c <= 0xD7A3) {
                continue; // Hangul syllables: composed by rule, below
            }
            if (QChar::decompositionTag(c) != QChar::Canonical) {
                continue;
            }
            const QString self = QString::fromUcs4(&c, 1);
            if (self.normalized(QString::NormalizationForm_C) != self) {
                set(m_changes, c);
                continue;
            }
            // A primary composite: its decomposition's second character joins its first one.
            const QList<uint> parts = QChar::decomposition(c).toUcs4();
            if (parts.size() == 2) {
                set(m_mayJoin, parts.at(1));
                m_pairs.insert(key(parts.at(0), parts.at(1)));
            }
        }
        for (char32_t c = 0x1161; c <= 0x1175; ++c) {
            set(m_mayJoin, c); // vowel jamo
        }
        for (char32_t c = 0x11A8; c <= 0x11C2; ++c) {
            set(m_mayJoin, c); // trailing consonant jamo
        }
    }

    using Bits = std::vector<bool>;
    static void set(Bits& bits, char32_t c)
    {
        if (bits.empty()) {
            bits.resize(QChar::LastValidCodePoint + 1);
        }
        bits[c] = true;
    }
    bool changes(char32_t c) const { return m_changes[c]; }
    bool mayJoin(char32_t c) const { return m_mayJoin[c]; }
    static quint64 key(char32_t first, char32_t second) { return (quint64(first) << 32) | second; }
    bool joins(char32_t first, char32_t second) const
    {
        if (second >= 0x1161 && second <= 0x1175) {
            return first >= 0x1100 && first <= 0x1112;
        }
        if (second >= 0x11A8 && second <= 0x11C2) {
            return (first >= 0x1161 && first <= 0x1175) ||
                   (first >= 0xAC00 && first <= 0xD7A3 && (first - 0xAC00) % 28 == 0);
        }
        return m_pairs.contains(key(first, second));
    }

    Bits m_changes;
    Bits m_mayJoin;
    QSet<quint64> m_pairs;
};

} // namespace

DeckFilter::Search::Search(const QString& text)
    : m_matcher(text.normalized(QString::NormalizationForm_C), Qt::CaseInsensitive)
    , m_length(m_matcher.pattern().size())
{
    ComposedFormCheck::instance(); // built once, before the first pass
    // Most searches are typed in ASCII; those take a path that folds only ASCII letters, several times
    // faster than general case folding over 100,000 clips.
    const QString pattern = m_matcher.pattern();
    m_ascii = !pattern.isEmpty();
    for (const QChar c : pattern) {
        if (c.unicode() >= 0x80) {
            m_ascii = false;
            break;
        }
        const char16_t lower =
            c.unicode() >= u'A' && c.unicode() <= u'Z' ? char16_t(c.unicode() + 32) : c.unicode();
        m_lower.push_back(lower);
    }
}

bool DeckFilter::Search::in(const QString& field) const
{
    // Query and text are compared in the same form: composed (NFC), case folded, diacritics kept. Nearly
    // every text is stored composed already and is searched as it is; only the others are normalised.
    if (ComposedFormCheck::instance().isComposed(field)) {
        return indexIn(field) >= 0;
    }
    return indexIn(field.normalized(QString::NormalizationForm_C)) >= 0;
}

qsizetype DeckFilter::Search::indexIn(const QString& field) const
{
    if (!m_ascii) {
        return m_matcher.indexIn(field);
    }
    const qsizetype n = qsizetype(m_lower.size());
    const qsizetype length = field.size();
    if (n > length) {
        return -1;
    }
    const char16_t* h = reinterpret_cast<const char16_t*>(field.constData());
    const char16_t first = m_lower[0];
    const char16_t firstUpper = first >= u'a' && first <= u'z' ? char16_t(first - 32) : first;
    for (qsizetype i = 0; i + n <= length; ++i) {
        if (h[i] != first && h[i] != firstUpper) {
            continue;
        }
        qsizetype k = 1;
        for (; k < n; ++k) {
            char16_t c = h[i + k];
            if (c >= u'A' && c <= u'Z') {
                c = char16_t(c + 32);
            }
            if (c != m_lower[size_t(k)]) {
                break;
            }
        }
        if (k == n) {
            return i;
        }
    }
    return -1;
}

bool DeckFilter::searchMatches(const DeckItem& item, const QString& text)
{
    return searchMatches(item, Search(text));
}

bool DeckFilter::searchMatches(const DeckItem& item, const Search& search)
{
    const auto in = [&](const QString& field) { return search.in(field); };
    if (in(item.previewText()) || in(item.sourceAppName()) || (item.urlTitle() && in(*item.urlTitle())) ||
        (item.urlDomain() && in(*item.urlDomain()))) {
        return true;
    }
    // The full text matters only where it is longer than the preview, which is its beginning.
    const auto& raw = item.rawText();
    return raw && raw->size() != item.previewText().size() && in(*raw);
}

bool DeckFilter::narrows(const DeckFilter& wider) const
{
    DeckFilter rest = *this;
    rest.searchText = wider.searchText;
    return rest == wider && searchText.contains(wider.searchText);
}

DeckItemList DeckFilter::apply(const DeckItemList& items, const QDateTime& now, const QTimeZone& zone) const
{
    if (isEmpty()) {
        return items;
    }
    // The calendar bounds of the date filter, computed once.
    QDateTime from;
    QDateTime until;
    if (selectedDateFilter != DateFilterOption::any) {
        const QDateTime local = now.toTimeZone(zone);
        const QDate today = local.date();
        switch (selectedDateFilter) {
        case DateFilterOption::today:
            from = today.startOfDay(zone);
            until = today.addDays(1).startOfDay(zone);
            break;
        case DateFilterOption::yesterday:
            from = today.addDays(-1).startOfDay(zone);
            until = today.startOfDay(zone);
            break;
        case DateFilterOption::last7Days:
        case DateFilterOption::last30Days:
            // Calendar arithmetic: the same time of day, so a daylight-saving change does not move it.
            from = wallClock(today.addDays(selectedDateFilter == DateFilterOption::last7Days ? -7 : -30),
                             local.time(), zone);
            break;
        case DateFilterOption::any:
            break;
        }
    }
    const qint64 fromMsecs = from.isValid() ? from.toMSecsSinceEpoch() : 0;
    const qint64 untilMsecs =
        until.isValid() ? until.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max();
    const Search search(searchText);
    DeckItemList result;
    result.reserve(items.size());
    const qsizetype count = items.size();
    for (qsizetype i = 0; i < count; ++i) {
        const DeckItemPtr& item = items.at(i);
        // The clips live all over the heap: ask for the next ones early, the pass is bound by memory latency.
        if (i + 8 < count) {
            __builtin_prefetch(items.at(i + 8).get());
        }
        if (i + 4 < count) {
            __builtin_prefetch(items.at(i + 4)->previewText().constData());
        }
        if (!searchText.isEmpty() && !searchMatches(*item, search)) {
            continue;
        }
        if (selectedKind && item->kind() != *selectedKind) {
            continue;
        }
        if (selectedSourceApp && item->sourceAppName() != *selectedSourceApp) {
            continue;
        }
        if (selectedDateFilter != DateFilterOption::any) {
            if (!from.isValid() || item->createdAtMsecs() < fromMsecs ||
                item->createdAtMsecs() >= untilMsecs) {
                continue;
            }
        }
        if (showPinnedOnly && !item->isPinned()) {
            continue;
        }
        if (activePinboardID && item->pinboardID() != activePinboardID) {
            continue;
        }
        result.append(item);
    }
    if (result.size() < result.capacity() / 2) {
        result.squeeze();
    }
    return result;
}

QStringList DeckFilter::availableSourceApps(const DeckItemList& items)
{
    QSet<QString> names;
    for (const DeckItemPtr& item : items) {
        names.insert(item->sourceAppName());
    }
    QStringList sorted(names.begin(), names.end());
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.normalized(QString::NormalizationForm_C) < b.normalized(QString::NormalizationForm_C);
    });
    return sorted;
}
