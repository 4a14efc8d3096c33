/*
 * Declares the six clip kinds and their stored-name conversions; allCases lists the kinds in
 * declaration order, which fromRawValue() scans.
 */
#pragma once

#include <QList>
#include <QString>

#include <optional>

enum class DeckItemKind { text, code, url, color, image, file };

namespace DeckItemKinds {
inline const QList<DeckItemKind> allCases{DeckItemKind::text,  DeckItemKind::code,  DeckItemKind::url,
                                          DeckItemKind::color, DeckItemKind::image, DeckItemKind::file};
QString rawValue(DeckItemKind kind);
std::optional<DeckItemKind> fromRawValue(const QString& raw);
} // namespace DeckItemKinds
