#include "DeckFilter.h"

#include <QSet>

#include <string_view>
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
// the few texts that are not get normalised before a search: for every character, whether it never stays
// as it is, whether it may join the one before it, and its combining class; and the pairs that do join.
// Also which characters are caseless: a query of those only is matched case-sensitively, which is the same
// and several times faster.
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
        const quint8* basic = m_basic.data();
        char32_t previous = 0;
        quint8 lastClass = 0;
        for (qsizetype i = 0; i < n; ++i) {
            // Starters that stay as they are (nearly every character) in a tight loop.
            while (basic[s[i]] == 0) {
                if (++i == n) {
                    return true;
                }
                lastClass = 0;
            }
            char32_t c = s[i];
            // The character before, when it was a starter passed over above.
            if (i > 0 && basic[s[i - 1]] == 0) {
                previous = s[i - 1];
                lastClass = 0;
            }
            if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(s[i + 1])) {
                c = QChar::surrogateToUcs4(char16_t(c), s[++i]);
            }
            const quint8 info = m_info[c] & ~casedBit;
            const quint8 combiningClass = c < 0x10000 ? m_class[c] : quint8(QChar::combiningClass(c));
            // Marks out of their canonical order are reordered; some characters are always replaced.
            if ((combiningClass != 0 && lastClass > combiningClass) || (info & changesBit)) {
                return false;
            }
            // Only a character right after a starter is looked at closely; anything else is normalised.
            if ((info & mayJoinBit) && (lastClass != 0 || joins(previous, c))) {
                return false;
            }
            previous = c;
            lastClass = combiningClass;
        }
        return true;
    }

    // Whether a character of `text` becomes (or holds) an ASCII one when composed, as the Kelvin sign
    // becomes "K": only then can an ASCII query find in the composed text what it missed in the text.
    bool hasAsciiSource(const QString& text) const
    {
        for (const QChar c : text) {
            if (m_basic[c.unicode()] & toAsciiBit) {
                return true;
            }
        }
        return false;
    }

    // Whether `c` may change the character before it when composed (a mark, a vowel jamo, …).
    bool mayJoinPrevious(char16_t c) const { return m_basic[c] & (markBit | mayJoinBit | surrogateBit); }

    // No case of its own, and no other character folds to it.
    bool isCaseless(char32_t c) const { return !(m_info[c] & casedBit); }

private:
    static constexpr quint8 changesBit = 1;
    static constexpr quint8 mayJoinBit = 2;
    static constexpr quint8 markBit = 4; // a non-zero combining class
    static constexpr quint8 casedBit = 8;
    static constexpr quint8 surrogateBit = 16;
    static constexpr quint8 toAsciiBit = 32;

    ComposedFormCheck()
        : m_info(QChar::LastValidCodePoint + 1, 0)
        , m_basic(0x10000, 0)
        , m_class(0x10000, 0)
    {
        for (char32_t c = 0; c <= QChar::LastValidCodePoint; ++c) {
            // Planes 4 to 13 are unassigned and planes 15 and 16 private: nothing there has a case, a mark
            // or a decomposition.
            if (c == 0x40000) {
                c = 0xE0000;
            } else if (c == 0xF0000) {
                break;
            }
            if (const int combiningClass = QChar::combiningClass(c); combiningClass != 0) {
                m_info[c] |= markBit;
                if (c < 0x10000) {
                    m_class[c] = quint8(combiningClass);
                }
            }
            const char32_t folded = QChar::toCaseFolded(c);
            if (folded != c || QChar::toUpper(c) != c || QChar::toLower(c) != c) {
                m_info[c] |= casedBit;
                m_info[folded] |= casedBit;
            }
            if (c >= 0xAC00 && c <= 0xD7A3) {
                continue; // Hangul syllables: composed by rule, below
            }
            if (QChar::decompositionTag(c) != QChar::Canonical) {
                continue;
            }
            const QString self = QString::fromUcs4(&c, 1);
            if (const QString composed = self.normalized(QString::NormalizationForm_C); composed != self) {
                m_info[c] |= changesBit;
                if (std::any_of(composed.cbegin(), composed.cend(),
                                [](QChar k) { return k.unicode() < 0x80; })) {
                    m_info[c] |= toAsciiBit;
                }
                continue;
            }
            // A primary composite: its decomposition's second character joins its first one.
            const QList<uint> parts = QChar::decomposition(c).toUcs4();
            if (parts.size() == 2) {
                m_info[parts.at(1)] |= mayJoinBit;
                m_pairs.insert(key(parts.at(0), parts.at(1)));
            }
        }
        for (char32_t c = 0x1161; c <= 0x1175; ++c) {
            m_info[c] |= mayJoinBit; // vowel jamo
        }
        for (char32_t c = 0x11A8; c <= 0x11C2; ++c) {
            m_info[c] |= mayJoinBit; // trailing consonant jamo
        }
        for (char32_t c = 0; c < 0x10000; ++c) {
            m_basic[c] = QChar::isSurrogate(c) ? surrogateBit : quint8(m_info[c] & ~casedBit);
        }
    }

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

    std::vector<quint8> m_info;  // by code point
    std::vector<quint8> m_basic; // the basic plane's flags but the case bit; surrogates are flagged too
    std::vector<quint8> m_class; // the combining classes of the basic plane
    QSet<quint64> m_pairs;
};

} // namespace

DeckFilter::Search::Search(const QString& text)
    : m_matcher(text.normalized(QString::NormalizationForm_C), Qt::CaseInsensitive)
{
    ComposedFormCheck::instance(); // built once, before the first pass
    // Most searches are typed in ASCII; those take a path that folds only ASCII letters, several times
    // faster than general case folding over 100,000 clips.
    const QString pattern = m_matcher.pattern();
    m_pattern.assign(reinterpret_cast<const char16_t*>(pattern.constData()), size_t(pattern.size()));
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
    // Most scripts have no case (Devanagari, Hangul, Han, Arabic, …): such a query is compared as it is.
    const QList<uint> codePoints = pattern.toUcs4();
    if (!m_ascii && std::all_of(codePoints.cbegin(), codePoints.cend(),
                                [](uint c) { return ComposedFormCheck::instance().isCaseless(c); })) {
        m_caseless = true;
    }
}

bool DeckFilter::Search::in(const QString& field, const DeckItem* owner, DeckItem::Text which) const
{
    // Query and text are compared in the same form: composed (NFC), case folded, diacritics kept. Nearly
    // every text is stored composed already and is searched as it is; only the others are normalised. A
    // clip's texts never change, so each is looked at for that once.
    const ComposedFormCheck& check = ComposedFormCheck::instance();
    const auto form = [&] {
        DeckItem::TextForm known = owner ? owner->textForm(which) : DeckItem::TextForm::unknown;
        if (known == DeckItem::TextForm::unknown) {
            known = check.isComposed(field)       ? DeckItem::TextForm::composed
                    : check.hasAsciiSource(field) ? DeckItem::TextForm::composesAscii
                                                  : DeckItem::TextForm::other;
            if (owner) {
                owner->setTextForm(which, known);
            }
        }
        return known;
    };
    if (m_ascii) {
        // A text whose characters all lie below the combining marks is composed as it is: the pass that
        // looks for the query tells that too.
        char16_t seen = 0;
        const qsizetype at = asciiIndexIn(field, &seen);
        if (seen < 0x300) {
            return at >= 0;
        }
        if (at >= 0) {
            // Composing leaves an ASCII match as it is, unless what follows joins its last letter.
            const qsizetype end = at + qsizetype(m_lower.size());
            if (end >= field.size() || !check.mayJoinPrevious(field.at(end).unicode())) {
                return true;
            }
        } else if (form() != DeckItem::TextForm::composesAscii) {
            // Nothing composes into ASCII here: the composed text holds no match either.
            return false;
        }
        return asciiIndexIn(field.normalized(QString::NormalizationForm_C), &seen) >= 0;
    }
    const auto indexIn = [this](const QString& text) {
        if (m_caseless) {
            // A plain scan for the first character is faster here than the matcher's skip table.
            return qsizetype(
                std::u16string_view(reinterpret_cast<const char16_t*>(text.constData()), size_t(text.size()))
                    .find(m_pattern));
        }
        return m_matcher.indexIn(text);
    };
    if (form() == DeckItem::TextForm::composed) {
        return indexIn(field) != -1;
    }
    return indexIn(field.normalized(QString::NormalizationForm_C)) != -1;
}

qsizetype DeckFilter::Search::asciiIndexIn(const QString& field, char16_t* seen) const
{
    const qsizetype n = qsizetype(m_lower.size());
    const qsizetype length = field.size();
    const char16_t* h = reinterpret_cast<const char16_t*>(field.constData());
    char16_t all = 0;
    const char16_t first = m_lower[0];
    const char16_t firstUpper = first >= u'a' && first <= u'z' ? char16_t(first - 32) : first;
    qsizetype i = 0;
    for (; i + n <= length; ++i) {
        all |= h[i];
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
            // What follows the match decides too (a mark there may join its last letter).
            for (qsizetype j = i + 1; j < length; ++j) {
                all |= h[j];
            }
            *seen = all;
            return i;
        }
    }
    for (; i < length; ++i) {
        all |= h[i];
    }
    *seen = all;
    return -1;
}

bool DeckFilter::searchMatches(const DeckItem& item, const QString& text)
{
    return searchMatches(item, Search(text));
}

bool DeckFilter::searchMatches(const DeckItem& item, const Search& search)
{
    const auto in = [&](const QString& field) { return search.in(field); };
    if (search.in(item.previewText(), &item, DeckItem::Text::preview) || in(item.sourceAppName()) ||
        (item.urlTitle() && in(*item.urlTitle())) || (item.urlDomain() && in(*item.urlDomain()))) {
        return true;
    }
    // The full text matters only where it is longer than the preview, which is its beginning.
    const auto& raw = item.rawText();
    return raw && raw->size() != item.previewText().size() && search.in(*raw, &item, DeckItem::Text::raw);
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
