/*
 * Translates X selection target names to type identifiers and back, and condenses a target list
 * into a summary. The summary gives the offered types and the targets to read text, an image, a
 * URI list or the internal marker from. It also flags whether the owner marks the content as
 * secret or as a reassertion. The lookup lists are function statics, built on first use.
 */
#include "X11PasteboardTypes.h"

#include "../PasteboardTypes.h"

#include <QSet>

namespace X11PasteboardTypes {
namespace {

// These are protocol targets that describe the selection rather than its content; summarize skips
// them entirely.
const QSet<QString>& pseudoTargets()
{
    static const QSet<QString> set{QStringLiteral("TARGETS"),   QStringLiteral("MULTIPLE"),
                                   QStringLiteral("TIMESTAMP"), QStringLiteral("SAVE_TARGETS"),
                                   QStringLiteral("DELETE"),    QStringLiteral("INCR")};
    return set;
}

// In order of preference: the first one offered is read.
const QStringList& textTargets()
{
    static const QStringList list{QStringLiteral("UTF8_STRING"), QStringLiteral("text/plain;charset=utf-8"),
                                  QStringLiteral("text/plain"), QStringLiteral("STRING"),
                                  QStringLiteral("TEXT")};
    return list;
}

const QStringList& preferredImageTargets()
{
    static const QStringList list{QStringLiteral("image/png"), QStringLiteral("image/tiff"),
                                  QStringLiteral("image/jpeg")};
    return list;
}

const QString passwordManagerHint = QStringLiteral("x-kde-passwordManagerHint");
const QString concealedMime = QStringLiteral("application/x-nspasteboard-concealed-type");
const QString onlyReplaceEmpty = QStringLiteral("application/x-kde-onlyReplaceEmpty");
const QString uriList = QStringLiteral("text/uri-list");
const QString internalMarker = QStringLiteral("com.varnok.internal-paste");

} // namespace

QString typeForTarget(const QString& target)
{
    // Text targets match regardless of case, so every text spelling becomes the one string type.
    if (textTargets().contains(target, Qt::CaseInsensitive)) {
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
    // Both hint targets report the same concealed type.
    if (target == passwordManagerHint || target == concealedMime) {
        return PasteboardType::concealed;
    }
    // Anything unrecognized keeps its own name as its type.
    return target;
}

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
        // Text is written as text/plain, which typeForTarget maps back to the string type.
        return QStringLiteral("text/plain");
    }
    return type;
}

TargetSummary summarize(const QStringList& targets)
{
    TargetSummary summary;
    // Lower rank is better, and the start is one past the last listed rank, so any listed text
    // target wins. With STRING then UTF8_STRING offered, STRING takes rank 3, then UTF8_STRING
    // takes rank 0.
    int textRank = int(textTargets().size());
    // Listed image types rank 0 to 2 and unlisted ones rank 3, and both beat the start of 4. For
    // image/bmp, image/jpeg, image/png the pick moves from bmp to jpeg to png; among unlisted ones
    // the first offered stays.
    int imageRank = int(preferredImageTargets().size()) + 1;
    for (const QString& target : targets) {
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
        // Several targets of one type, such as the text targets, give a single entry, in order of
        // first appearance.
        if (!summary.types.contains(type)) {
            summary.types.append(type);
        }
        // Only spellings exactly as listed can become textTarget.
        if (const int rank = int(textTargets().indexOf(target)); rank >= 0 && rank < textRank) {
            textRank = rank;
            summary.textTarget = target;
        }
        if (target.startsWith(QLatin1String("image/"))) {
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
        if (target == internalMarker) {
            summary.internalMarkerTarget = target;
        }
    }
    return summary;
}

QList<QUrl> fileUrlsFromUriList(const QByteArray& bytes)
{
    QList<QUrl> urls;
    const QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray line : lines) {
        // Trimming also removes a trailing carriage return, so CRLF-separated lists parse too;
        // lines starting with '#' are comments.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        // Only valid file URLs with a local path are kept; other schemes are dropped without
        // notice.
        if (url.isValid() && url.isLocalFile() && !url.toLocalFile().isEmpty()) {
            urls.append(url);
        }
    }
    return urls;
}

QByteArray textToUtf8(const QString& target, const QByteArray& bytes)
{
    // STRING is Latin-1 by definition; everything else we read is UTF-8.
    if (target == QLatin1String("STRING")) {
        // Each Latin-1 byte maps to one code point, so this conversion cannot fail.
        return QString::fromLatin1(bytes).toUtf8();
    }
    return bytes;
}

} // namespace X11PasteboardTypes
