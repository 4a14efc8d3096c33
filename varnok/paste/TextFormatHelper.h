#pragma once

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>

#include <optional>

// Pure text transforms offered when pasting: case styles, JSON layout, Base64 of images. No side effects;
// safe on any thread.
namespace TextFormatHelper {

QStringList extractWords(const QString& text);
QString toCamelCase(const QString& text, const QLocale& locale = QLocale());
QString toSnakeCase(const QString& text, const QLocale& locale = QLocale());
QString toUppercase(const QString& text, const QLocale& locale = QLocale());
QString toLowercase(const QString& text, const QLocale& locale = QLocale());

bool isValidJSON(const QString& text);
// Keys sorted, slashes unescaped; nothing when the text is no JSON object or array.
std::optional<QString> beautifyJSON(const QString& text);
std::optional<QString> minifyJSON(const QString& text);

bool isURLString(const QString& text);

QString toBase64(const QByteArray& imageData);
QString toBase64DataURL(const QByteArray& imageData);
QString detectMimeType(const QByteArray& data);

} // namespace TextFormatHelper
