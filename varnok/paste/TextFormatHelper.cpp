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

bool isUpper(const QString& c)
{
    return QChar::isUpper(firstCodePoint(c));
}

bool isLower(const QString& c)
{
    return QChar::isLower(firstCodePoint(c));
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
    const auto document = parse(text);
    if (!document) {
        return std::nullopt;
    }
    QByteArray out = document->toJson(QJsonDocument::Indented);
    if (out.endsWith('\n')) {
        out.chop(1);
    }
    return QString::fromUtf8(out);
}

std::optional<QString> minifyJSON(const QString& text)
{
    const auto document = parse(text);
    if (!document) {
        return std::nullopt;
    }
    return QString::fromUtf8(document->toJson(QJsonDocument::Compact));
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
