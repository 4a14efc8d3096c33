/*
 * Converts clip kinds to and from their stored names; fromRawValue() compares the text with
 * rawValue() of each kind in allCases.
 */
#include "DeckItemKind.h"

namespace DeckItemKinds {

QString rawValue(DeckItemKind kind)
{
    switch (kind) {
    case DeckItemKind::text:
        return QStringLiteral("text");
    case DeckItemKind::code:
        return QStringLiteral("code");
    case DeckItemKind::url:
        return QStringLiteral("url");
    case DeckItemKind::color:
        return QStringLiteral("color");
    case DeckItemKind::image:
        return QStringLiteral("image");
    case DeckItemKind::file:
        // file, and any value outside the enum, leave the switch and get "file".
        break;
    }
    return QStringLiteral("file");
}

std::optional<DeckItemKind> fromRawValue(const QString& raw)
{
    for (DeckItemKind kind : allCases) {
        // The match is exact and case-sensitive: "Text" gives nothing.
        if (rawValue(kind) == raw) {
            return kind;
        }
    }
    return std::nullopt;
}

} // namespace DeckItemKinds
