#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QJSEngine;
class QThreadPool;
class QQmlEngine;

// Pasting into our text fields without waiting on another program. Qt's own fields read the clipboard on
// the main thread when they paste, which on X11 waits up to five seconds for an owner that does not answer;
// ours take the text that varnok's clipboard reader already fetched on its own thread.
class TextFields : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    TextFields();
    ~TextFields() override;

    using TextSource = std::function<std::optional<QString>()>;

    static TextFields* create(QQmlEngine*, QJSEngine*);
    // The instance of `engine`, once a view of this process has imported the module.
    static TextFields* of(QQmlEngine& engine);
    // Where the fields of `engine` take the clipboard's text (as varnok last read it) and the primary
    // selection from. Without sources, fields paste as Qt does.
    static void useSources(QQmlEngine& engine, TextSource clipboard, TextSource selection);

    // Pastes into `field` (a TextInput or TextEdit) in place of its selection; false when there is no
    // source, so that the field pastes itself.
    Q_INVOKABLE bool paste(QObject* field);

    // The primary selection (pasted with the middle button) is read on a thread of its own: its owner may
    // make the reader wait. Without a source, fields paste it as Qt does, which on X11 reads it on the main
    // thread.
    Q_INVOKABLE bool readsSelection() const;
    // Puts the cursor of `field` at `position` and inserts the primary selection there once it has been
    // read; nothing when it cannot be.
    Q_INVOKABLE void pasteSelection(QObject* field, int position);

private:
    TextSource m_clipboard;
    TextSource m_selection;
    // One read of the selection at a time: a hung owner holds up only the next middle click.
    std::unique_ptr<QThreadPool> m_selectionReader;
};
