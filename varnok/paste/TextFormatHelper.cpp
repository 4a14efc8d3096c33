#include "TextFormatHelper.h"

#include <QJsonDocument>
#include <QTextBoundaryFinder>
#include <QUrl>

namespace TextFormatHelper {
namespace {

// The characters of a text as the user sees them.
QStringList characters(const QString& text)
{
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
    return character.isEmpty() ? 0 : character.toUcs4().value(0);
}

bool isSeparator(const QString& c)
{
    const char32_t u = firstCodePoint(c);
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
    const char32_t u = firstCodePoint(c);
    return QChar::isLower(u) || (QChar::toUpper(u) != u && QChar::toLower(u) == u);
}

// A JSON text whose numbers stand in as strings of their own, so that the writer gives back each number as
// it was written: Qt's reader turns every number into a double, which loses integers beyond 2^53.
struct JsonWithNumbers {
    QString text;
    QStringList numbers; // the literals, in order; number i stands as the string marker(i)
    static QString marker(qsizetype i) { return QStringLiteral("\uE000%1\uE000").arg(i); }
};

std::optional<JsonWithNumbers> setNumbersAside(const QString& json)
{
    if (json.contains(QChar(0xE000))) {
        return std::nullopt; // the text uses our marker character itself
    }
    JsonWithNumbers out;
    out.text.reserve(json.size());
    bool inString = false;
    for (qsizetype i = 0; i < json.size(); ++i) {
        const QChar c = json.at(i);
        if (inString) {
            out.text += c;
            if (c == u'\\' && i + 1 < json.size()) {
                out.text += json.at(++i);
            } else if (c == u'"') {
                inString = false;
            }
            continue;
        }
        if (c == u'"') {
            inString = true;
            out.text += c;
            continue;
        }
        if (c == u'-' || (c >= u'0' && c <= u'9')) {
            qsizetype end = i + 1;
            while (end < json.size()) {
                const QChar n = json.at(end);
                if (!(n.isDigit() || n == u'.' || n == u'e' || n == u'E' || n == u'+' || n == u'-')) {
                    break;
                }
                ++end;
            }
            const QString literal = json.mid(i, end - i);
            // Only what the reader accepts as a number is set aside; anything else fails as before.
            bool valid = false;
            literal.toDouble(&valid);
            if (!valid) {
                return std::nullopt;
            }
            out.text += u'"' + JsonWithNumbers::marker(out.numbers.size()) + u'"';
            out.numbers.append(literal);
            i = end - 1;
            continue;
        }
        out.text += c;
    }
    return out;
}

std::optional<QJsonDocument> parse(const QString& text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.trimmed().toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || (!document.isObject() && !document.isArray())) {
        return std::nullopt;
    }
    return document;
}

// Writes the JSON text again in the given format, its numbers exactly as they were.
std::optional<QString> rewrite(const QString& text, QJsonDocument::JsonFormat format)
{
    if (!parse(text)) {
        return std::nullopt;
    }
    const auto aside = setNumbersAside(text.trimmed());
    const auto document = aside ? parse(aside->text) : parse(text);
    if (!document) {
        return std::nullopt;
    }
    QByteArray bytes = document->toJson(format);
    if (bytes.endsWith('\n')) {
        bytes.chop(1);
    }
    QString out = QString::fromUtf8(bytes);
    if (aside) {
        for (qsizetype i = aside->numbers.size() - 1; i >= 0; --i) {
            out.replace(u'"' + JsonWithNumbers::marker(i) + u'"', aside->numbers.at(i));
        }
    }
    return out;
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
            if (isLower(previous) || (isUpper(previous) && nextIsLower && currentLength >= 2)) {
                flush();
            }
        }
        current += c;
        ++currentLength;
    }
    flush();
    return words;
}

QString toCamelCase(const QString& text, const QLocale& locale)
{
    const QStringList words = extractWords(text);
    if (words.isEmpty()) {
        return text;
    }
    QString result = locale.toLower(words.first());
    for (qsizetype i = 1; i < words.size(); ++i) {
        const QStringList chars = characters(words[i]);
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
    return lower.join(u'_');
}

QString toUppercase(const QString& text, const QLocale& locale)
{
    return locale.toUpper(text);
}

QString toLowercase(const QString& text, const QLocale& locale)
{
    return locale.toLower(text);
}

bool isValidJSON(const QString& text)
{
    const QString trimmed = text.trimmed();
    const bool bracketed = (trimmed.startsWith(u'{') && trimmed.endsWith(u'}')) ||
                           (trimmed.startsWith(u'[') && trimmed.endsWith(u']'));
    return bracketed && parse(trimmed).has_value();
}

std::optional<QString> beautifyJSON(const QString& text)
{
    // Qt keeps object members sorted by key and never escapes "/".
    return rewrite(text, QJsonDocument::Indented);
}

std::optional<QString> minifyJSON(const QString& text)
{
    return rewrite(text, QJsonDocument::Compact);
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
    return QString::fromLatin1(imageData.toBase64());
}

QString toBase64DataURL(const QByteArray& imageData)
{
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
    if (data.size() >= 12 && data.startsWith("RIFF") && data.mid(8, 4) == "WEBP") {
        return QStringLiteral("image/webp");
    }
    return QStringLiteral("image/png");
}

} // namespace TextFormatHelper
