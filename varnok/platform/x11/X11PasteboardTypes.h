#pragma once

#include <QByteArray>
#include <QList>
#include <QStringList>
#include <QUrl>

// Translation between X11 selection targets (MIME names and ICCCM atoms) and varnok's type identifiers.
namespace X11PasteboardTypes {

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

} // namespace X11PasteboardTypes
