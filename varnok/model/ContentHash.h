#pragma once

#include <QByteArray>
#include <QString>

// Lower-case hexadecimal SHA-256 (64 characters), the key on which the deck is de-duplicated.
namespace ContentHash {
QString sha256(const QString& text); // over the UTF-8 bytes
QString sha256Data(const QByteArray& bytes);
QString sha256Data(const char* data, qsizetype size);
} // namespace ContentHash
