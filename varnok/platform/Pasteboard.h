#pragma once

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// Everything one write puts on the pasteboard. A write replaces the whole content and counts as exactly one
// change, however many representations it carries.
struct PasteboardContent {
    std::optional<QString> text;
    QList<QUrl> urls;                       // written before the text, as URL objects
    QList<QPair<QString, QByteArray>> data; // raw data by type identifier
    // Representations still being made in the background (an image converted to another format): offered
    // at once, handed over when a receiver asks for them, after the conversion has finished.
    QList<QPair<QString, QFuture<QByteArray>>> deferred;
};

// The system's general clipboard. Reads answer from what the backend already holds, so they never wait on
// another application.
class Pasteboard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Pasteboard() override = default;

    // Grows with every change of content, our own writes included.
    virtual qint64 changeCount() const = 0;
    // Type identifiers of the current content; empty when there is none.
    virtual QStringList types() const = 0;
    virtual std::optional<QString> string(const QString& type) const = 0;
    virtual std::optional<QByteArray> data(const QString& type) const = 0;
    // Only the URLs that name local files.
    virtual QList<QUrl> fileUrls() const = 0;
    // True when some image representation is present, even one without a type of its own.
    virtual bool canReadImage() const = 0;
    // Whether the last change was a write of ours.
    virtual bool lastChangeIsOwn() const { return false; }
    // Whether `changed` is emitted for every change of content, each once its content can be read, so that
    // nobody needs to look at the change counter on a timer.
    virtual bool announcesChanges() const { return false; }

    virtual void write(const PasteboardContent& content) = 0;
    virtual void clearContents() = 0;

Q_SIGNALS:
    // The content changed; emitted once per change where announcesChanges().
    void changed();
    // The application that held the content quit and took it along. Emitted while the old content can
    // still be read; a write made from a handler replaces the emptiness that would follow.
    void ownerVanished();
};
