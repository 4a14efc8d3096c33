/*
 * Text tools for clip actions. Words are split on separators and case changes over user-visible
 * characters and rejoined in camel or snake case; case mapping follows a locale. JSON is first
 * checked by Qt's reader, then laid out again by JsonLayout with its numbers kept as written. URLs
 * are checked for four schemes, and image bytes become base64 or a data URL with a MIME type
 * sniffed from their first bytes.
 */
#include "TextFormatHelper.h"

#include <QJsonDocument>
#include <QTextBoundaryFinder>

#include <QUrl>
#include <algorithm>
#include <vector>

namespace TextFormatHelper {
namespace {

// The characters of a text as the user sees them.
QStringList characters(const QString& text)
{
    // Grapheme boundaries keep a base letter with its combining marks, or an emoji sequence, as
    // one entry; an empty text gives an empty list.
    QStringList result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        result.append(text.mid(start, finder.position() - start));
        start = finder.position();
    }
    return result;
}

char32_t firstCodePoint(const QString& character)
{
    // Classification looks only at the first code point, so e with a combining accent is judged as
    // e; an empty string gives 0, which is neither a case nor a separator.
    return character.isEmpty() ? 0 : character.toUcs4().value(0);
}

bool isSeparator(const QString& c)
{
    const char32_t u = firstCodePoint(c);
    // For example "foo-bar.baz" and "foo bar/baz" both split into foo, bar and baz.
    return QChar::isSpace(u) || u == U'_' || u == U'-' || u == U'.' || u == U'/' || u == U'\\';
}

// Upper and lower case by the Unicode case properties, not only the letter categories: Ⓐ and Ⅰ are upper
// case (they have lower-case forms) although they are not letters.
bool isUpper(const QString& c)
{
    const char32_t u = firstCodePoint(c);
    return QChar::isUpper(u) || (QChar::toLower(u) != u && QChar::toUpper(u) == u);
}

bool isLower(const QString& c)
{
    // Characters without case, such as digits, are neither upper nor lower, so "html5Parser" stays
    // one word: the 5 before P starts nothing.
    const char32_t u = firstCodePoint(c);
    return QChar::isLower(u) || (QChar::toUpper(u) != u && QChar::toLower(u) == u);
}

// A JSON text written again in the layout of Qt's writer (members sorted by key, of equal keys the last,
// four spaces a level), with every number exactly as it was written: Qt's reader would turn each into a
// double, which loses integers beyond 2^53 and changes how decimals are written. One pass to read the text
// into a tree of spans, one to write it. Only for texts that Qt's reader accepts, which also bounds the
// nesting.
class JsonLayout {
public:
    // Holds only a view of the text, which must outlive the object; rewrite passes a trimmed view
    // of a string that lives through the call.
    JsonLayout(QStringView text, bool indented)
        : m_text(text)
        , m_indented(indented)
    {
    }

    QString write()
    {
        skipSpace();
        // A leading byte-order mark is skipped and not written out.
        if (m_pos < m_text.size() && m_text.at(m_pos) == QChar(0xFEFF)) {
            ++m_pos;
            skipSpace();
        }
        const qsizetype root = read(0);
        QString out;
        // Indenting can make a text of short lines three times as long.
        out.reserve(m_indented ? m_text.size() * 3 : m_text.size());
        write(root, 0, out);
        return out;
    }

private:
    enum class Kind : quint8 { object, array, string, literal };
    struct Node {
        Kind kind;
        bool plain = true;   // a string without escapes or characters that need one
        qsizetype begin = 0; // a string's characters between its quotes, or a literal's text
        qsizetype end = 0;
        qsizetype first = 0; // a container's children in m_children: an object's key, value, key, ...
        // For an object this counts keys and values, twice its members.
        qsizetype count = 0;
    };
    // A member's key: the text itself where it has no escapes, else its value.
    struct Key {
        QStringView view;
        QString owned;
    };

    void skipSpace()
    {
        while (m_pos < m_text.size()) {
            const char16_t c = m_text.at(m_pos).unicode();
            // Only JSON's four whitespace characters; anything else starts a token.
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r') {
                return;
            }
            ++m_pos;
        }
    }

    qsizetype add(Kind kind, qsizetype begin, qsizetype end, bool plain = true)
    {
        // Nodes are referred to by index, since the vector grows while reading and references
        // would dangle.
        m_nodes.push_back(Node{kind, plain, begin, end, 0, 0});
        return qsizetype(m_nodes.size()) - 1;
    }

    qsizetype read(size_t depth)
    {
        if (m_pos >= m_text.size()) {
            return add(Kind::literal, m_pos, m_pos); // not reached for a text that Qt's reader accepts
        }
        const char16_t c = m_text.at(m_pos).unicode();
        if (c == u'{' || c == u'[') {
            const bool object = c == u'{';
            const qsizetype node = add(object ? Kind::object : Kind::array, m_pos, m_pos);
            ++m_pos;
            skipSpace();
            // The children of each open container collect in a list of its level, reused.
            if (m_open.size() <= depth) {
                m_open.resize(depth + 1);
            }
            // This container's children collect at level depth while nested containers use deeper
            // levels, so reading a child does not disturb this list; it is copied into m_children
            // only on closing, keeping each container's children contiguous. For [[1],2] the inner
            // array's child lands at 0, then the outer's two children at 1 and 2.
            m_open[depth].clear();
            while (m_pos < m_text.size() && m_text.at(m_pos) != (object ? u'}' : u']')) {
                if (object) {
                    const qsizetype key = read(depth + 1);
                    m_open[depth].push_back(key);
                    skipSpace();
                    // The colon and commas are passed over unchecked; correctness rests on Qt's
                    // reader having accepted the text first.
                    ++m_pos; // ':'
                    skipSpace();
                }
                const qsizetype value = read(depth + 1);
                m_open[depth].push_back(value);
                skipSpace();
                if (m_pos < m_text.size() && m_text.at(m_pos) == u',') {
                    ++m_pos;
                    skipSpace();
                }
            }
            ++m_pos; // '}' or ']'
            // The reference is taken only now, after the children were added, because those pushes
            // may have moved m_nodes.
            Node& container = m_nodes[size_t(node)];
            container.first = qsizetype(m_children.size());
            container.count = qsizetype(m_open[depth].size());
            m_children.insert(m_children.end(), m_open[depth].begin(), m_open[depth].end());
            return node;
        }
        if (c == u'"') {
            const qsizetype begin = ++m_pos;
            bool plain = true;
            while (m_pos < m_text.size()) {
                const char16_t n = m_text.at(m_pos).unicode();
                if (n == u'"') {
                    break;
                }
                // Escapes, control characters and any surrogate mark the string for decoding and
                // re-escaping; a backslash skips two units so an escaped quote does not end the
                // string.
                if (n == u'\\' || n < 0x20 || QChar::isSurrogate(n)) {
                    plain = false;
                }
                m_pos += n == u'\\' ? 2 : 1;
            }
            // begin is just past the opening quote and end at the closing one; m_pos then steps
            // past it.
            return add(Kind::string, begin, m_pos++, plain);
        }
        // Numbers, true, false and null are kept as their exact text, so 12345678901234567890 or
        // 1.50 come out as written.
        const qsizetype begin = m_pos;
        while (m_pos < m_text.size()) {
            const char16_t n = m_text.at(m_pos).unicode();
            if (n == u',' || n == u']' || n == u'}' || n == u' ' || n == u'\t' || n == u'\n' || n == u'\r') {
                break;
            }
            ++m_pos;
        }
        return add(Kind::literal, begin, m_pos);
    }

    QStringView span(const Node& node) const { return m_text.sliced(node.begin, node.end - node.begin); }

    // A string's value: its escapes resolved.
    QString decoded(const Node& node) const
    {
        QString value;
        value.reserve(node.end - node.begin);
        for (qsizetype i = node.begin; i < node.end; ++i) {
            const QChar c = m_text.at(i);
            // A backslash at the very end is kept as it is.
            if (c != u'\\' || i + 1 >= node.end) {
                value += c;
                continue;
            }
            const char16_t e = m_text.at(++i).unicode();
            switch (e) {
            case u'b':
                value += u'\b';
                break;
            case u'f':
                value += u'\f';
                break;
            case u'n':
                value += u'\n';
                break;
            case u'r':
                value += u'\r';
                break;
            case u't':
                value += u'\t';
                break;
            case u'u':
                value += QChar(char16_t(m_text.mid(i + 1, 4).toUShort(nullptr, 16)));
                i += 4;
                break;
            default:
                value += QChar(e);
                break; // '"', '\\', '/'
            }
        }
        return value;
    }

    // As Qt's writer escapes a string: quotes, backslashes, control characters and unpaired surrogates.
    static void writeString(QStringView value, QString& out)
    {
        static constexpr char hex[] = "0123456789abcdef";
        const auto escaped = [&out](char16_t unit) {
            out += QLatin1String("\\u");
            for (int shift = 12; shift >= 0; shift -= 4) {
                out += QLatin1Char(hex[(unit >> shift) & 0xf]);
            }
        };
        out += u'"';
        for (qsizetype i = 0; i < value.size(); ++i) {
            const char16_t c = value.at(i).unicode();
            switch (c) {
            case u'"':
                out += QLatin1String("\\\"");
                continue;
            case u'\\':
                out += QLatin1String("\\\\");
                continue;
            case u'\b':
                out += QLatin1String("\\b");
                continue;
            case u'\f':
                out += QLatin1String("\\f");
                continue;
            case u'\n':
                out += QLatin1String("\\n");
                continue;
            case u'\r':
                out += QLatin1String("\\r");
                continue;
            case u'\t':
                out += QLatin1String("\\t");
                continue;
            default:
                break;
            }
            if (c < 0x20) {
                escaped(c);
            } else if (QChar::isHighSurrogate(c) && i + 1 < value.size() &&
                       value.at(i + 1).isLowSurrogate()) {
                out += QChar(c);
                out += value.at(++i);
            } else if (QChar::isSurrogate(c)) {
                escaped(c);
            } else {
                out += QChar(c);
            }
        }
        out += u'"';
    }

    void writeString(const Node& node, QString& out) const
    {
        // A plain string has nothing to resolve or escape, so its source text is copied as is.
        if (node.plain) {
            out += u'"';
            out += span(node);
            out += u'"';
        } else {
            writeString(decoded(node), out);
        }
    }

    void newline(int depth, QString& out) const
    {
        out += u'\n';
        // Four spaces a level: depth 2 adds eight spaces after the line break.
        out.resize(out.size() + depth * 4, u' ');
    }

    void write(qsizetype index, int depth, QString& out) const
    {
        const Node& node = m_nodes[size_t(index)];
        switch (node.kind) {
        case Kind::literal:
            out += span(node);
            return;
        case Kind::string:
            writeString(node, out);
            return;
        case Kind::array:
        case Kind::object:
            break;
        }
        const bool object = node.kind == Kind::object;
        const auto child = [&](qsizetype i) { return m_children[size_t(node.first + i)]; };
        // An object's members in the order of their keys; of equal keys the last one.
        std::vector<std::pair<Key, qsizetype>> members;
        if (object) {
            members.reserve(size_t(node.count / 2));
            for (qsizetype i = 0; i + 1 < node.count; i += 2) {
                const Node& key = m_nodes[size_t(child(i))];
                members.emplace_back(key.plain ? Key{span(key), {}} : Key{{}, decoded(key)}, child(i + 1));
                if (!key.plain) {
                    // The view is pointed at owned only once the element sits in the reserved
                    // vector, so later insertions do not move it.
                    members.back().first.view = members.back().first.owned;
                }
            }
            // Stable, so members with equal keys keep their order in the text and the later one
            // ends last in its run.
            std::stable_sort(members.begin(), members.end(),
                             [](const auto& a, const auto& b) { return a.first.view < b.first.view; });
            const auto last = std::unique(members.rbegin(), members.rend(), [](const auto& a, const auto& b) {
                return a.first.view == b.first.view;
            });
            // Run in reverse, unique keeps the last of each run of equal keys at the back and
            // leaves leftovers at the front, which are erased: for keys a, a, b with values 1, 2,
            // 3 it keeps a with 2 and b.
            members.erase(members.begin(), last.base());
        }
        const qsizetype count = object ? qsizetype(members.size()) : node.count;
        out += object ? u'{' : u'[';
        for (qsizetype i = 0; i < count; ++i) {
            if (i > 0) {
                out += u',';
            }
            if (m_indented) {
                newline(depth + 1, out);
            }
            if (object) {
                writeString(members[size_t(i)].first.view, out);
                out += m_indented ? QLatin1String(": ") : QLatin1String(":");
                write(members[size_t(i)].second, depth + 1, out);
            } else {
                write(child(i), depth + 1, out);
            }
        }
        // Also runs for an empty container, so an empty array at depth 0 comes out as "[", a line
        // break, then "]".
        if (m_indented) {
            newline(depth, out);
        }
        out += object ? u'}' : u']';
    }

    QStringView m_text;
    bool m_indented;
    qsizetype m_pos = 0;
    std::vector<Node> m_nodes;
    std::vector<qsizetype> m_children;
    std::vector<std::vector<qsizetype>> m_open;
};

std::optional<QJsonDocument> parse(const QString& text)
{
    QJsonParseError error{};
    // The text is trimmed and read as UTF-8; only an object or array at the top counts, so "42"
    // gives nullopt.
    const QJsonDocument document = QJsonDocument::fromJson(text.trimmed().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || (!document.isObject() && !document.isArray())) {
        return std::nullopt;
    }
    return document;
}

// Writes the JSON text again in the given layout, its numbers exactly as they were.
std::optional<QString> rewrite(const QString& text, bool indented)
{
    // Qt's reader decides what is JSON (and how deep it may nest); the layout only writes it again.
    if (!parse(text)) {
        return std::nullopt;
    }
    return JsonLayout(QStringView(text).trimmed(), indented).write();
}

} // namespace

QStringList extractWords(const QString& text)
{
    const QStringList chars = characters(text.trimmed());
    QStringList words;
    QString current;
    int currentLength = 0;
    const auto flush = [&] {
        if (!current.isEmpty()) {
            words.append(current);
            current.clear();
            currentLength = 0;
        }
    };
    for (qsizetype i = 0; i < chars.size(); ++i) {
        const QString& c = chars[i];
        if (isSeparator(c)) {
            flush();
            continue;
        }
        if (isUpper(c) && i > 0) {
            const QString& previous = chars[i - 1];
            const bool nextIsLower = i + 1 < chars.size() && isLower(chars[i + 1]);
            // An upper-case letter after a lower one starts a word; in a run of capitals, one
            // followed by lower case starts a word when the run before it has at least two
            // characters. "XMLHttpRequest" gives XML, Http, Request, while "ABc" stays one word.
            if (isLower(previous) || (isUpper(previous) && nextIsLower && currentLength >= 2)) {
                flush();
            }
        }
        current += c;
        // Counted in user-visible characters, not UTF-16 units.
        ++currentLength;
    }
    flush();
    return words;
}

QString toCamelCase(const QString& text, const QLocale& locale)
{
    const QStringList words = extractWords(text);
    if (words.isEmpty()) {
        // Text with no words, such as "-_-", comes back unchanged.
        return text;
    }
    QString result = locale.toLower(words.first());
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QStringList chars = characters(words[i]);
        // First character upper, the rest lower, so "XMLHttpRequest" becomes xmlHttpRequest; the
        // cut uses the first grapheme's length in units, keeping a combined character whole.
        result += locale.toUpper(chars.first()) + locale.toLower(words[i].mid(chars.first().size()));
    }
    return result;
}

QString toSnakeCase(const QString& text, const QLocale& locale)
{
    const QStringList words = extractWords(text);
    if (words.isEmpty()) {
        return text;
    }
    QStringList lower;
    for (const QString& word : words) {
        lower.append(locale.toLower(word));
    }
    // For example "XMLHttpRequest" becomes xml_http_request.
    return lower.join(u'_');
}

QString toUppercase(const QString& text, const QLocale& locale)
{
    // The locale's case rules apply to the whole text, with no word splitting.
    return locale.toUpper(text);
}

QString toLowercase(const QString& text, const QLocale& locale)
{
    return locale.toLower(text);
}

bool isValidJSON(const QString& text)
{
    const QString trimmed = text.trimmed();
    // The bracket test refuses bare numbers and strings before the parse runs.
    const bool bracketed = (trimmed.startsWith(u'{') && trimmed.endsWith(u'}')) ||
                           (trimmed.startsWith(u'[') && trimmed.endsWith(u']'));
    return bracketed && parse(trimmed).has_value();
}

std::optional<QString> beautifyJSON(const QString& text)
{
    // Qt keeps object members sorted by key and never escapes "/".
    return rewrite(text, true);
}

std::optional<QString> minifyJSON(const QString& text)
{
    // Same acceptance as beautifyJSON, with no spaces or line breaks between tokens.
    return rewrite(text, false);
}

bool isURLString(const QString& text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("ftp") || scheme == QLatin1String("file");
}

QString toBase64(const QByteArray& imageData)
{
    // Base64 output is ASCII, so the Latin-1 conversion is exact.
    return QString::fromLatin1(imageData.toBase64());
}

QString toBase64DataURL(const QByteArray& imageData)
{
    // PNG bytes give a string starting with data:image/png;base64, followed by the encoded bytes.
    return QStringLiteral("data:") + detectMimeType(imageData) + QStringLiteral(";base64,") +
           toBase64(imageData);
}

QString detectMimeType(const QByteArray& data)
{
    if (data.startsWith(QByteArray("\x89PNG\r\n\x1a\n", 8))) {
        return QStringLiteral("image/png");
    }
    if (data.startsWith(QByteArray("\xff\xd8\xff", 3))) {
        return QStringLiteral("image/jpeg");
    }
    if (data.startsWith("GIF8")) {
        return QStringLiteral("image/gif");
    }
    // WebP needs at least 12 bytes for the marker at offset 8.
    if (data.size() >= 12 && data.startsWith("RIFF") && data.mid(8, 4) == "WEBP") {
        return QStringLiteral("image/webp");
    }
    // Unrecognised and empty data fall back to PNG.
    return QStringLiteral("image/png");
}

} // namespace TextFormatHelper
