/*
 * Turns copied text into a deck item. classify measures and hashes the text and sorts it as a
 * color, link, code or plain text. build then makes a DeckItem and hands it to the deck through
 * store. Short texts are classified at once; long ones are classified on a background thread, and
 * those over the inline size are first saved to a payload file. Link items are stored immediately
 * with their host as title. A later metadata answer then fills in the same shared item, and its
 * image file is deleted if the item has changed meanwhile.
 */
#include "TextPayloadBuilder.h"

#include "core/Logging.h"

#include "core/Clock.h"
#include "deck/DeckCacheManager.h"
#include "model/ContentHash.h"
#include "storage/MediaStorageService.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

namespace {

const QStringList& codeKeywords()
{
    // Each entry is matched case-sensitively as a substring anywhere in the text. Any sentence
    // that contains "return " or "let " is therefore classed as code.
    static const QStringList keywords{
        QStringLiteral("struct "),    QStringLiteral("class "),
        QStringLiteral("func "),      QStringLiteral("import "),
        QStringLiteral("const "),     QStringLiteral("let "),
        QStringLiteral("var "),       QStringLiteral("def "),
        QStringLiteral("return "),    QStringLiteral("if ("),
        QStringLiteral("interface "), QStringLiteral("enum "),
        QStringLiteral("public "),    QStringLiteral("private "),
        QStringLiteral("=>"),         QStringLiteral("=== "),
        QStringLiteral("!=="),        QStringLiteral("<!--"),
        QStringLiteral("<div"),       QStringLiteral("export default"),
        QStringLiteral("async "),
    };
    return keywords;
}

bool isColorLiteral(const QString& trimmed)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("#([0-9a-fA-F]{3}|[0-9a-fA-F]{6}|[0-9a-fA-F]{8})")));
    // The length test rejects long text before the regex runs. "#abc", "#A1B2C3" and "#A1B2C3FF"
    // match; four or five hex digits do not.
    return trimmed.size() <= 9 && pattern.match(trimmed).hasMatch();
}

// The host of an http(s) link, or nothing. The scheme must be written in lower case.
std::optional<QString> linkHost(const QString& trimmed)
{
    if (!trimmed.startsWith(QLatin1String("http:")) && !trimmed.startsWith(QLatin1String("https:"))) {
        return std::nullopt;
    }
    const QUrl url(trimmed, QUrl::StrictMode);
    // An empty host is rejected, so "http:foo" stays text even though it parses.
    if (!url.isValid() || url.host().isEmpty()) {
        return std::nullopt;
    }
    return url.host();
}

} // namespace

TextPayloadBuilder::TextPayloadBuilder(DeckCacheManager& deck, MediaStorageService& media, QObject* parent)
    : QObject(parent)
    , m_deck(deck)
    , m_media(media)
{
}

bool TextPayloadBuilder::isCode(const QString& trimmed)
{
    // Text wrapped in braces or brackets, such as a JSON object or array, counts as code before
    // any keyword is tried.
    if ((trimmed.startsWith(u'{') && trimmed.endsWith(u'}')) ||
        (trimmed.startsWith(u'[') && trimmed.endsWith(u']'))) {
        return true;
    }
    for (const QString& keyword : codeKeywords()) {
        if (trimmed.contains(keyword)) {
            return true;
        }
    }
    return false;
}

qsizetype TextPayloadBuilder::lineCount(const QString& text)
{
    // Starts at one, so empty text is one line. Each break character counts on its own, so
    // "a\r\nb" gives 3.
    qsizetype lines = 1;
    for (const QChar c : text) {
        switch (c.unicode()) {
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x85:
        case 0x2028:
        case 0x2029:
            ++lines;
            break;
        default:
            break;
        }
    }
    return lines;
}

qsizetype TextPayloadBuilder::characterCount(const QString& text)
{
    // Counts grapheme clusters, so "e" followed by a combining acute accent counts as one
    // character.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) {
        ++count;
    }
    return count;
}

QString TextPayloadBuilder::describe(const QString& text, qint64 byteLength)
{
    const qsizetype lines = lineCount(text);
    // Below the threshold, a single line shows its character count and longer texts their line
    // count. Above it, size is added in MiB: 3,145,728 bytes gives "… • 3.0 MB".
    if (byteLength < longDescriptionBytes) {
        if (lines < 2) {
            return QString::number(characterCount(text)) + QStringLiteral(" chars");
        }
        return linesText(lines);
    }
    return QStringLiteral("%1 • %2 MB").arg(linesText(lines)).arg(double(byteLength) / 1048576.0, 0, 'f', 1);
}

QString TextPayloadBuilder::linesText(qsizetype lines)
{
    return lines == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(lines);
}

std::optional<TextPayloadBuilder::Classification> TextPayloadBuilder::classify(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // The limit applies to UTF-8 bytes, not to UTF-16 length.
    if (utf8.size() > maxCapturedBytes) {
        qCInfo(lcCapture) << "text not recorded: larger than" << maxCapturedBytes << "bytes";
        return std::nullopt;
    }
    Classification c;
    c.byteLength = utf8.size();
    // The hash is taken over the untrimmed UTF-8 bytes, so texts differing only in outer
    // whitespace hash differently.
    c.contentHash = ContentHash::sha256Data(utf8);
    const QString trimmed = text.trimmed();

    // Trimmed text decides color and link, while code and text items keep the full original text
    // as preview.
    if (isColorLiteral(trimmed)) {
        c.kind = DeckItemKind::color;
        // Colors are stored upper-cased, so "#abc" shows as "#ABC".
        c.previewText = trimmed.toUpper();
        c.subtitle = QStringLiteral("HEX Color");
        return c;
    }
    if (const auto host = linkHost(trimmed)) {
        c.kind = DeckItemKind::url;
        c.previewText = trimmed;
        c.subtitle = QStringLiteral("URL");
        c.host = *host;
        return c;
    }
    c.kind = isCode(trimmed) ? DeckItemKind::code : DeckItemKind::text;
    c.subtitle = describe(text, c.byteLength);
    c.previewText = text;
    c.needsPayloadFile = c.byteLength > maxInlineBytes;
    return c;
}

void TextPayloadBuilder::applyLinkMetadata(DeckItem& item, const QString& host, const LinkMetadata& metadata)
{
    // An answer with neither title nor image leaves the host-based values from build in place.
    if (!metadata.title && !metadata.heroImageFilename) {
        return;
    }
    item.setUrlTitle(metadata.title.value_or(host));
    item.setUrlDomain(metadata.domain.value_or(host));
    item.setUrlHeroImageFilename(metadata.heroImageFilename);
}

void TextPayloadBuilder::store(const DeckItemPtr& item)
{
    m_deck.upsertItem(item);
    // The copy sound plays after every store, including the delayed store of a long text.
    if (m_playCopySound) {
        m_playCopySound();
    }
}

void TextPayloadBuilder::processTextPayload(const QString& string, const QString& appBundleID,
                                            const QString& appName, const QString& tintHex)
{
    // A text this short is at most 250,000 bytes of UTF-8 and is classified at once. Longer ones (up to
    // 50 MiB) would hold up the event loop for a noticeable time, so they are classified in the background,
    // like the payload file that most of them need anyway.
    constexpr qsizetype surelyInline = maxInlineBytes / 3;
    // One UTF-16 code unit encodes to at most 3 UTF-8 bytes, so this length bound guarantees the
    // text is at most maxInlineBytes.
    if (string.size() <= surelyInline) {
        if (const auto c = classify(string)) {
            build(string, *c, Source{appBundleID, appName, tintHex});
        }
        return;
    }
    // classify is static and captures only the string, so it does not touch this object off the
    // main thread; build runs back on this object's thread.
    QtConcurrent::run([string] { return classify(string); })
        .then(this, [this, string,
                     source = Source{appBundleID, appName, tintHex}](const std::optional<Classification>& c) {
            if (c) {
                build(string, *c, source);
            }
        });
}

void TextPayloadBuilder::build(const QString& string, const Classification& c, const Source& source)
{
    // rawText starts equal to the preview text; long texts clear it below once their payload file
    // exists.
    DeckItem::Attributes a{
        .id = QUuid::createUuid(),
        .contentHash = c.contentHash,
        .kind = c.kind,
        .previewText = c.previewText,
        .rawText = c.previewText,
        .payloadFilename = std::nullopt,
        .thumbnailFilename = std::nullopt,
        .payloadSizeBytes = c.byteLength,
        .sourceAppBundleID = source.bundleID,
        .sourceAppName = source.name,
        .headerTintHex = source.tintHex,
        .metadataSubtitle = c.subtitle,
        .urlTitle = std::nullopt,
        .urlDomain = std::nullopt,
        .urlHeroImageFilename = std::nullopt,
        .createdAt = Clock::shared().now(),
        .isPinned = false,
        .pinboardID = std::nullopt,
    };

    if (c.kind == DeckItemKind::url) {
        // The card shows the host until metadata arrives.
        a.urlTitle = c.host;
        a.urlDomain = c.host;
        // The same shared item is stored now and updated later by the metadata callback.
        const auto item = std::make_shared<DeckItem>(std::move(a));
        store(item);
        if (m_fetchLinkMetadata) {
            m_fetchLinkMetadata(QUrl(c.previewText), this,
                                [this, item, host = c.host](const LinkMetadata& metadata) {
                                    if (!metadata.title && !metadata.heroImageFilename) {
                                        return;
                                    }
                                    applyLinkMetadata(*item, host, metadata);
                                    // A clip deleted or re-copied meanwhile keeps nothing of the answer.
                                    if (!m_deck.itemDidChange(item)) {
                                        // The image file is removed so no file is left without a
                                        // clip.
                                        m_media.deleteFile(metadata.heroImageFilename);
                                    }
                                });
        }
        return;
    }
    if (!c.needsPayloadFile) {
        store(std::make_shared<DeckItem>(std::move(a)));
        return;
    }
    // The text of a long item lives only in its payload file; if that save fails, no item is
    // stored.
    a.rawText = std::nullopt;
    m_media.saveTextPayload(
        string, this, [this, a = std::move(a)](std::optional<MediaStorageService::TextSave> saved) mutable {
            if (!saved) {
                qCWarning(lcCapture) << "long text not recorded: its file could not be saved";
                return;
            }
            a.payloadFilename = saved->filename;
            // The saved file's size replaces the classified byte count.
            a.payloadSizeBytes = saved->sizeBytes;
            // The creation time is taken again once the file is written.
            a.createdAt = Clock::shared().now();
            store(std::make_shared<DeckItem>(std::move(a)));
        });
}
