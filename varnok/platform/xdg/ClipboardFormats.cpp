/*
 * Translates between X selection targets and the pasteboard's type names, in both directions.
 * summarize walks the offered targets once, ranking text targets by textRank and images by the
 * preferred list, and collecting markers and the type list. readOffer then fetches through the
 * caller's callback in a fixed order: the internal marker, then the URI list, then an image, then
 * text, stopping early at local files or an image. representationsOf goes the other way, building
 * the targets under which given content is offered.
 */
#include "ClipboardFormats.h"

#include "platform/PasteboardTypes.h"

#include <QImageReader>
#include <QSet>
#include <QStringDecoder>

namespace ClipboardFormats {
namespace {

// Protocol targets that name no content; summarize skips them.
const QSet<QString>& pseudoTargets()
{
    static const QSet<QString> set{QStringLiteral("TARGETS"),   QStringLiteral("MULTIPLE"),
                                   QStringLiteral("TIMESTAMP"), QStringLiteral("SAVE_TARGETS"),
                                   QStringLiteral("DELETE"),    QStringLiteral("INCR")};
    return set;
}

// In order of preference: the first one offered is read. Names compare without regard to case (charset
// names are case-insensitive, and the ICCCM atoms are upper case).
const QStringList& textTargets()
{
    // Each name's index is its rank: "utf8_string" is 0, "text" is 4.
    static const QStringList list{QStringLiteral("utf8_string"), QStringLiteral("text/plain;charset=utf-8"),
                                  QStringLiteral("text/plain"), QStringLiteral("string"),
                                  QStringLiteral("text")};
    return list;
}

// How much a target is preferred for plain text (lower is better), or -1 for one that holds no text we read:
// the ones above, then plain text in any other charset its owner declares, then a link as Firefox offers it.
int textRank(const QString& target)
{
    // Lower-cased and without spaces, so "text/plain; charset=UTF-8" matches the entry at rank 1.
    const QString name = target.toLower().remove(u' ');
    if (const int rank = int(textTargets().indexOf(name)); rank >= 0) {
        return rank;
    }
    // Any other declared charset ranks 5, after all the listed names.
    if (name.startsWith(QLatin1String("text/plain;charset="))) {
        return int(textTargets().size());
    }
    // A Firefox link ranks 6, the last resort for text.
    if (name == QLatin1String("text/x-moz-url")) {
        return int(textTargets().size()) + 1;
    }
    return -1;
}

// Image targets that can be decoded here; another picture format beside text (office suites offer
// image/x-emf) must not stand in the way of the text.
bool isReadableImage(const QString& target)
{
    // Built once, on first use, from the image formats Qt's plugins can read.
    static const QSet<QByteArray> readable = [] {
        const QList<QByteArray> types = QImageReader::supportedMimeTypes();
        return QSet<QByteArray>(types.cbegin(), types.cend());
    }();
    return readable.contains(target.toLower().toLatin1());
}

const QStringList& preferredImageTargets()
{
    // Index order is preference: png, then tiff, then jpeg; any other readable image ranks 3.
    static const QStringList list{QStringLiteral("image/png"), QStringLiteral("image/tiff"),
                                  QStringLiteral("image/jpeg")};
    return list;
}

const QString passwordManagerHint = QStringLiteral("x-kde-passwordManagerHint");
const QString concealedMime = QStringLiteral("application/x-nspasteboard-concealed-type");
const QString onlyReplaceEmpty = QStringLiteral("application/x-kde-onlyReplaceEmpty");
const QString uriList = QStringLiteral("text/uri-list");

} // namespace

// Every text target maps to the one string type, so the summary lists it once however many text
// targets are offered.
QString typeForTarget(const QString& target)
{
    if (textRank(target) >= 0) {
        return PasteboardType::string;
    }
    if (target == QLatin1String("image/png")) {
        return PasteboardType::png;
    }
    if (target == QLatin1String("image/tiff")) {
        return PasteboardType::tiff;
    }
    if (target == QLatin1String("image/jpeg")) {
        return PasteboardType::jpeg;
    }
    if (target == passwordManagerHint || target == concealedMime) {
        return PasteboardType::concealed;
    }
    // Any other target is its own type name.
    return target;
}

// The inverse of typeForTarget for images; string content goes out as text/plain, and any other
// type is its own target name.
QString targetForType(const QString& type)
{
    if (type == PasteboardType::png) {
        return QStringLiteral("image/png");
    }
    if (type == PasteboardType::tiff) {
        return QStringLiteral("image/tiff");
    }
    if (type == PasteboardType::jpeg) {
        return QStringLiteral("image/jpeg");
    }
    if (type == PasteboardType::string) {
        return QStringLiteral("text/plain");
    }
    return type;
}

TargetSummary summarize(const QStringList& targets)
{
    TargetSummary summary;
    // Starts at 7, above the highest rank textRank gives (6), so the first text target seen is
    // always taken.
    int bestTextRank = int(textTargets().size()) + 2;
    // Starts at 4, above rank 3 given to readable images outside the preferred list.
    int imageRank = int(preferredImageTargets().size()) + 1;
    for (const QString& target : targets) {
        // Compared exactly, so these protocol names must match in case.
        if (pseudoTargets().contains(target)) {
            continue;
        }
        if (target == onlyReplaceEmpty) {
            summary.reassertion = true;
        }
        const QString type = typeForTarget(target);
        if (type == PasteboardType::concealed) {
            summary.concealed = true;
        }
        // Kept in first-offered order without duplicates.
        if (!summary.types.contains(type)) {
            summary.types.append(type);
        }
        // Strictly lower, so among targets of equal rank the first offered wins.
        if (const int rank = textRank(target); rank >= 0 && rank < bestTextRank) {
            bestTextRank = rank;
            summary.textTarget = target;
        }
        if (target.startsWith(QLatin1String("image/")) && isReadableImage(target)) {
            const int index = int(preferredImageTargets().indexOf(target));
            const int rank = index >= 0 ? index : int(preferredImageTargets().size());
            if (rank < imageRank) {
                imageRank = rank;
                summary.imageTarget = target;
            }
        }
        if (target == uriList) {
            summary.uriListTarget = target;
        }
        if (target == PasteboardType::internalPaste) {
            summary.internalMarkerTarget = target;
        }
    }
    return summary;
}

QList<QUrl> fileUrlsFromUriList(const QByteArray& bytes)
{
    QList<QUrl> urls;
    // Lines are split on LF; trimming then drops the CR of CRLF lines.
    const QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray line : lines) {
        line = line.trimmed();
        // Lines starting with '#' are comments in a URI list.
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        // Only local files with a path are kept; a list of web links yields none.
        if (url.isValid() && url.isLocalFile() && !url.toLocalFile().isEmpty()) {
            urls.append(url);
        }
    }
    return urls;
}

QByteArray textToUtf8(const QString& target, const QByteArray& bytes)
{
    const QString name = target.toLower().remove(u' ');
    // STRING is Latin-1 by definition.
    if (name == QLatin1String("string")) {
        return QString::fromLatin1(bytes).toUtf8();
    }
    // A link and its title on two lines, in UTF-16; the link is the text.
    if (name == QLatin1String("text/x-moz-url")) {
        QStringDecoder utf16(QStringDecoder::Utf16);
        const QString text = utf16(bytes);
        return text.section(u'\n', 0, 0).trimmed().toUtf8();
    }
    // Plain text in the charset its owner declares (UTF-16 with or without a byte-order mark, Latin-1, …).
    static const QLatin1String charsetPrefix("text/plain;charset=");
    if (name.startsWith(charsetPrefix)) {
        const QString charset = name.mid(charsetPrefix.size());
        if (charset != QLatin1String("utf-8") && charset != QLatin1String("utf8")) {
            // A charset the decoder does not know leaves it invalid, and the bytes are passed
            // through as if UTF-8.
            QStringDecoder decoder(charset.toLatin1().constData());
            if (decoder.isValid()) {
                QString text = decoder(bytes);
                // A leading byte-order mark survives decoding as U+FEFF and is removed.
                if (text.startsWith(QChar(0xFEFF))) {
                    text.remove(0, 1);
                }
                return text.toUtf8();
            }
        }
    }
    // UTF8_STRING, text/plain and TEXT: UTF-8.
    return bytes;
}

OfferContent readOffer(const QStringList& targets, const Limits& limits, const Fetch& fetch,
                       PasteboardSnapshot& snapshot)
{
    const TargetSummary summary = summarize(targets);
    // A reassertion returns before the snapshot is touched.
    if (summary.reassertion) {
        return OfferContent::reassertion;
    }
    snapshot.types = summary.types;
    // Secrets are never read: their presence alone decides.
    if (summary.concealed) {
        return OfferContent::read;
    }
    // The marker is read alongside whatever else follows.
    if (!summary.internalMarkerTarget.isEmpty()) {
        if (const auto bytes = fetch(summary.internalMarkerTarget, limits.maxSmall)) {
            snapshot.data.insert(summary.internalMarkerTarget, *bytes);
        }
    }
    if (!summary.uriListTarget.isEmpty()) {
        // The URI list's target is always among the types, since summarize added it, so indexOf
        // finds it.
        if (const auto bytes = fetch(summary.uriListTarget, limits.maxSmall)) {
            snapshot.fileUrls = fileUrlsFromUriList(*bytes);
        }
        // A list without local files falls through to an image or text.
        if (!snapshot.fileUrls.isEmpty()) {
            snapshot.types.replace(snapshot.types.indexOf(summary.uriListTarget), PasteboardType::fileUrl);
            return OfferContent::read;
        }
    }
    if (!summary.imageTarget.isEmpty()) {
        // When the image cannot be fetched, text is tried instead.
        if (const auto bytes = fetch(summary.imageTarget, limits.maxImage)) {
            snapshot.data.insert(typeForTarget(summary.imageTarget), *bytes);
            snapshot.hasImage = true;
            return OfferContent::read;
        }
    }
    if (!summary.textTarget.isEmpty()) {
        if (const auto bytes = fetch(summary.textTarget, limits.maxText)) {
            snapshot.data.insert(PasteboardType::string, textToUtf8(summary.textTarget, *bytes));
        }
    }
    // Reported as read even when nothing could be fetched; the snapshot then holds only the types.
    return OfferContent::read;
}

QHash<QString, QByteArray> representationsOf(const PasteboardContent& content)
{
    QHash<QString, QByteArray> offered;
    QList<QUrl> files;
    if (!content.urls.isEmpty()) {
        QByteArray uriList;
        for (const QUrl& url : content.urls) {
            // Each URL on its own CRLF-ended line, the line end the URI list format uses.
            uriList += url.toEncoded() + "\r\n";
            if (url.isLocalFile()) {
                files.append(url);
            }
        }
        offered.insert(QStringLiteral("text/uri-list"), uriList);
    }
    if (!files.isEmpty()) {
        // What file managers paste: the files themselves, copied.
        QByteArray copied("copy");
        for (const QUrl& url : std::as_const(files)) {
            copied += '\n' + url.toEncoded();
        }
        offered.insert(QStringLiteral("x-special/gnome-copied-files"), copied);
    }
    // Inserted after the URI lists, so a data type that maps onto one of them replaces it.
    for (const auto& [type, bytes] : content.data) {
        offered.insert(targetForType(type), bytes);
    }
    if (content.text) {
        const QByteArray utf8 = content.text->toUtf8();
        // The same UTF-8 bytes under each target; inserted last, they replace any data type mapped
        // to text/plain.
        for (const char* type : {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "TEXT", "STRING"}) {
            offered.insert(QString::fromLatin1(type), utf8);
        }
    }
    return offered;
}

} // namespace ClipboardFormats
