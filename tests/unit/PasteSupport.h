/*
 * Test helpers for pasting. A PayloadReader serves payload files from an in-memory hash, with text
 * payloads decoded from the same bytes, so tests need no files on disk. `clip` builds a DeckItem
 * from only its kind, preview, raw text and payload filename.
 */
#pragma once

#include "model/DeckItem.h"
#include "model/PayloadReader.h"

#include <QHash>

// Payload files held in memory, by name.
struct Payloads : PayloadReader {
    std::optional<QString> loadTextPayload(const QString& name) const override
    {
        // Text goes through loadFile, so an unknown name gives nullopt here too, and known bytes
        // are decoded as UTF-8.
        const auto bytes = loadFile(name);
        return bytes ? std::optional<QString>(QString::fromUtf8(*bytes)) : std::nullopt;
    }
    std::optional<QByteArray> loadFile(const QString& name) const override
    {
        // The contains check is needed because QHash::value returns an empty QByteArray for an
        // unknown name, which would look like an empty file.
        return files.contains(name) ? std::optional<QByteArray>(files.value(name)) : std::nullopt;
    }
    QHash<QString, QByteArray> files;
};

// A clip with just what pasting looks at.
inline DeckItem clip(DeckItemKind kind, const QString& preview, std::optional<QString> raw,
                     std::optional<QString> payload = std::nullopt)
{
    return DeckItem(DeckItem::Attributes{.kind = kind,
                                         .previewText = preview,
                                         .rawText = std::move(raw),
                                         .payloadFilename = std::move(payload)});
}
