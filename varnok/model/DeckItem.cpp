/*
 * Builds and reads a clip. The constructors move the attributes into fields and cut the preview to
 * previewLength graphemes. A content hash of 64 lower-case hex digits is kept as its 32 bytes; any
 * other hash text is kept in the Rare block, which is allocated only when needed. The resolve
 * methods fall back from the record's text through payload files to the preview.
 */
#include "DeckItem.h"

#include "PayloadReader.h"

#include <QTextBoundaryFinder>

// Passes a null kind string, which the main constructor replaces with the stored name of
// attributes.kind.
DeckItem::DeckItem(Attributes attributes)
    : DeckItem(std::move(attributes), QString())
{
}

namespace {
// Only lower-case digits count. "A" gives -1, so an upper-case hash is not read as a digest and is
// kept as text.
int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9') {
        return c - u'0';
    }
    if (c >= u'a' && c <= u'f') {
        return c - u'a' + 10;
    }
    return -1;
}
} // namespace

const std::optional<QString> DeckItem::none;

namespace {
// The 32 bytes of a SHA-256 written as 64 lower-case hexadecimal digits; nothing for any other text.
template <typename Text, typename Unit>
std::optional<DeckItem::Digest> digestOf(const Text& hash, Unit unitAt)
{
    if (hash.size() != 64) {
        return std::nullopt;
    }
    DeckItem::Digest digest{};
    for (qsizetype i = 0; i < 32; ++i) {
        const int high = hexDigit(unitAt(hash, 2 * i));
        const int low = hexDigit(unitAt(hash, 2 * i + 1));
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // E.g. the pair "ab" gives 10*16 + 11 = 171, stored as one char.
        digest[size_t(i)] = char(high * 16 + low);
    }
    return digest;
}

std::optional<DeckItem::Digest> digestOf(const QString& hash)
{
    return digestOf(hash, [](const QString& text, qsizetype i) { return text.at(i).unicode(); });
}
} // namespace

std::optional<DeckItem::Digest> DeckItem::digestOfHex(QByteArrayView hash)
{
    return digestOf(hash, [](QByteArrayView text, qsizetype i) { return char16_t(uchar(text.at(i))); });
}

QByteArray DeckItem::contentKeyOf(const QString& contentHash)
{
    // Gives the same bytes contentKey() gives for a clip with this hash: the 32 digest bytes, else
    // the text's UTF-8.
    if (const auto digest = digestOf(contentHash)) {
        return QByteArray(digest->data(), qsizetype(digest->size()));
    }
    return contentHash.toUtf8();
}

DeckItem::DeckItem(Attributes a, QString kindRaw)
    : DeckItem(
          a, std::move(kindRaw),
          std::make_shared<const Labels>(Labels{std::move(a.sourceAppBundleID), std::move(a.sourceAppName),
                                                std::move(a.headerTintHex), std::move(a.metadataSubtitle)}))
{
}

// m_kind falls back to text when the raw kind names none, while m_kindRaw keeps the raw string. An
// invalid createdAt gives 0 milliseconds.
DeckItem::DeckItem(Attributes a, QString kindRaw, std::shared_ptr<const Labels> labels,
                   std::optional<Digest> digest)
    : m_id(a.id)
    , m_previewText(prefixOfCharacters(a.previewText, previewLength))
    , m_rawText(std::move(a.rawText))
    , m_kindRaw(kindRaw.isNull() ? DeckItemKinds::rawValue(a.kind) : std::move(kindRaw))
    , m_labels(std::move(labels))
    , m_createdAt(a.createdAt)
    , m_createdAtMsecs(a.createdAt.isValid() ? a.createdAt.toMSecsSinceEpoch() : 0)
    , m_payloadSizeBytes(a.payloadSizeBytes)
    , m_pinboardID(a.pinboardID)
    , m_kind(DeckItemKinds::fromRawValue(m_kindRaw).value_or(DeckItemKind::text))
    , m_isPinned(a.isPinned)
{
    // Our own hashes are SHA-256 in hexadecimal: kept as their 32 bytes. Any other text is kept as it is.
    if (!digest) {
        digest = digestOf(a.contentHash);
    }
    if (digest) {
        m_digest = *digest;
        m_hasDigest = true;
    } else {
        m_rare = std::make_unique<Rare>();
        m_rare->contentHashText = std::move(a.contentHash);
    }
    // setRare allocates only for a value that is present. A clip with a digest and none of these
    // fields therefore has no Rare block at all.
    setRare(&Rare::payloadFilename, a.payloadFilename);
    setRare(&Rare::thumbnailFilename, a.thumbnailFilename);
    setRare(&Rare::urlTitle, a.urlTitle);
    setRare(&Rare::urlDomain, a.urlDomain);
    setRare(&Rare::urlHeroImageFilename, a.urlHeroImageFilename);
}

QString DeckItem::contentHash() const
{
    if (m_hasDigest) {
        // toHex writes lower case, and only lower-case text ever becomes a digest, so the text
        // given comes back unchanged.
        return QString::fromLatin1(
            QByteArray::fromRawData(m_digest.data(), qsizetype(m_digest.size())).toHex());
    }
    return m_rare->contentHashText;
}

QByteArray DeckItem::contentKey() const
{
    // A text of 32 bytes could only meet a digest of exactly those bytes.
    if (m_hasDigest) {
        return QByteArray::fromRawData(m_digest.data(), qsizetype(m_digest.size()));
    }
    return m_rare->contentHashText.toUtf8();
}

void DeckItem::setKind(DeckItemKind kind)
{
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
        // A boundary at the very end of a cut window may only mark where the cut fell, so it is
        // not accepted. On the whole text, fewer than limit boundaries return everything up to the
        // last one.
        if (whole || (count == limit && position < window)) {
            return text.left(position);
        }
    }
}

QString DeckItem::resolvedText(const PayloadReader& payloads) const
{
    // An empty record text counts as missing, as does a payload that cannot be read.
    if (m_rawText && !m_rawText->isEmpty()) {
        return *m_rawText;
    }
    if (payloadFilename()) {
        if (auto text = payloads.loadTextPayload(*payloadFilename())) {
            return *text;
        }
    }
    return m_previewText;
}

QStringList DeckItem::imageFilenames() const
{
    QStringList files;
    if (kind() == DeckItemKind::image) {
        for (const auto* name : {&payloadFilename(), &thumbnailFilename()}) {
            if (*name) {
                files.append(**name);
            }
        }
    }
    return files;
}

std::optional<QByteArray> DeckItem::resolvedImageData(const PayloadReader& payloads) const
{
    return resolvedImageData(imageFilenames(), payloads);
}

std::optional<QByteArray> DeckItem::resolvedImageData(const QStringList& files, const PayloadReader& payloads)
{
    for (const QString& name : files) {
        // An empty file is skipped like a missing one, so an empty payload falls back to the
        // thumbnail.
        if (auto bytes = payloads.loadFile(name); bytes && !bytes->isEmpty()) {
            return bytes;
        }
    }
    return std::nullopt;
}
