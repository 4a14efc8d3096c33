#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class QJSEngine;
class QQmlEngine;

// Pasting into our text fields without waiting on another program. Qt's own fields read the clipboard on
// the main thread when they paste, which on X11 waits up to five seconds for an owner that does not answer;
// ours take the text that varnok's clipboard reader already fetched on its own thread.
class TextFields : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using TextSource = std::function<std::optional<QString>()>;

    static TextFields* create(QQmlEngine*, QJSEngine*);
    // The clipboard's text as varnok last read it; without a source, fields paste as Qt does.
    static void setClipboardText(TextSource source);

    // Pastes into `field` (a TextInput or TextEdit) in place of its selection; false when there is no
    // source, so that the field pastes itself.
    Q_INVOKABLE bool paste(QObject* field);

    // The primary selection (pasted with the middle button), read on a thread of its own: its owner may
    // make the reader wait. Without a source, fields paste it as Qt does, which on X11 reads it on the main
    // thread.
    static void setSelectionText(TextSource source);
    Q_INVOKABLE bool readsSelection() const;
    // Puts the cursor of `field` at `position` and inserts the primary selection there once it has been
    // read; nothing when it cannot be.
    Q_INVOKABLE void pasteSelection(QObject* field, int position);

private:
    static TextSource& source();
    static TextSource& selectionSource();
};
