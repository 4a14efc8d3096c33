#include "DeckItem.h"

#include "PayloadReader.h"

#include <QTextBoundaryFinder>

DeckItem::DeckItem(Attributes attributes)
    : DeckItem(std::move(attributes), QString())
{
}

DeckItem::DeckItem(Attributes attributes, QString kindRaw)
    : m_a(std::move(attributes))
    , m_kindRaw(kindRaw.isNull() ? DeckItemKinds::rawValue(m_a.kind) : std::move(kindRaw))
    , m_kind(DeckItemKinds::fromRawValue(m_kindRaw).value_or(DeckItemKind::text))
    , m_createdAtMsecs(m_a.createdAt.isValid() ? m_a.createdAt.toMSecsSinceEpoch() : 0)
{
    m_a.previewText = prefixOfCharacters(m_a.previewText, previewLength);
}

void DeckItem::setKind(DeckItemKind kind)
{
    m_a.kind = kind;
    m_kind = kind;
    m_kindRaw = DeckItemKinds::rawValue(kind);
}

QString DeckItem::prefixOfCharacters(const QString& text, int limit)
{
    // Each character takes at least one UTF-16 unit, so short texts need no boundary search.
    if (text.size() <= limit) {
        return text;
    }
    // Look at a window rather than the whole text (which can be 50 MiB); a boundary found before the window's
    // end is a boundary of the whole text too. Grow the window while it holds too few characters.
    for (qsizetype window = qsizetype(limit) * 8;; window *= 2) {
        const bool whole = window >= text.size();
        const QString head = whole ? text : text.left(window);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, head);
        int count = 0;
        qsizetype position = 0;
        while (count < limit) {
            const qsizetype next = finder.toNextBoundary();
            if (next == -1) {
                break;
            }
            position = next;
            ++count;
        }
        if (whole || (count == limit && position < window)) {
            return text.left(position);
        }
    }
}

QString DeckItem::resolvedText(const PayloadReader& payloads) const
{
    if (m_a.rawText && !m_a.rawText->isEmpty()) {
        return *m_a.rawText;
    }
    if (m_a.payloadFilename) {
        if (auto text = payloads.loadTextPayload(*m_a.payloadFilename)) {
            return *text;
        }
    }
    return m_a.previewText;
}

std::optional<QByteArray> DeckItem::resolvedImageData(const PayloadReader& payloads) const
{
    if (kind() != DeckItemKind::image) {
        return std::nullopt;
    }
    for (const auto& name : {m_a.payloadFilename, m_a.thumbnailFilename}) {
        if (name) {
            if (auto bytes = payloads.loadFile(*name); bytes && !bytes->isEmpty()) {
                return bytes;
            }
        }
    }
    return std::nullopt;
}
