#pragma once

#include "platform/SnapshotPasteboard.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QStringList>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

// Translation between the formats of a desktop clipboard (MIME names, and the ICCCM atoms of X11) and
// varnok's type identifiers, and what a reader takes from an offer. Shared by the X11 and Wayland backends.
namespace ClipboardFormats {

struct TargetSummary {
    QStringList types;            // the translated type list, pseudo-targets dropped
    bool concealed = false;       // a password manager marked the content as secret
    bool reassertion = false;     // a clipboard tool put back old content
    QString textTarget;           // best target to read plain text from
    QString imageTarget;          // first image target, in order of preference
    QString uriListTarget;        // text/uri-list when offered
    QString internalMarkerTarget; // our own paste marker when offered
};

TargetSummary summarize(const QStringList& targets);
// The type identifier that a target is reported as.
QString typeForTarget(const QString& target);
// The MIME target a type identifier is written as.
QString targetForType(const QString& type);
QList<QUrl> fileUrlsFromUriList(const QByteArray& bytes);
QByteArray textToUtf8(const QString& target, const QByteArray& bytes);

// Deadlines and size caps of a clipboard reader.
struct Limits {
    std::chrono::milliseconds stepTimeout{1500}; // for each answer or transfer piece
    std::chrono::milliseconds totalTimeout{8000};
    qsizetype maxText = 50 * 1024 * 1024 + 1; // one byte over the capture limit shows "too long"
    qsizetype maxImage = 64 * 1024 * 1024;
    qsizetype maxSmall = 1024 * 1024; // URI lists and markers
};

enum class OfferContent { read, reassertion };
// Reads one target of the offer with a size cap; nothing when it could not be read.
using Fetch = std::function<std::optional<QByteArray>(const QString& target, qsizetype cap)>;
// Fills `snapshot` from an offer of `targets`, reading only what a clip needs: secrets are never read, a
// list of files wins over a picture, a picture over text.
OfferContent readOffer(const QStringList& targets, const Limits& limits, const Fetch& fetch,
                       PasteboardSnapshot& snapshot);

// The MIME types and bytes that offer `content` to other applications (its deferred representations aside).
QHash<QString, QByteArray> representationsOf(const PasteboardContent& content);

} // namespace ClipboardFormats
