#include "TextFields.h"

#include <QPointer>
#include <QQmlEngine>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

TextFields* TextFields::create(QQmlEngine*, QJSEngine*)
{
    auto* instance = new TextFields;
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::JavaScriptOwnership);
    return instance;
}

TextFields::TextSource& TextFields::source()
{
    static TextSource current;
    return current;
}

void TextFields::setClipboardText(TextSource source)
{
    TextFields::source() = std::move(source);
}

bool TextFields::paste(QObject* field)
{
    if (!field || !source()) {
        return false;
    }
    const std::optional<QString> text = source()();
    if (!text || text->isEmpty() || field->property("readOnly").toBool()) {
        return true; // nothing to paste, as Qt would do
    }
    const int start = field->property("selectionStart").toInt();
    const int end = field->property("selectionEnd").toInt();
    if (end > start) {
        QMetaObject::invokeMethod(field, "remove", Q_ARG(int, start), Q_ARG(int, end));
    }
    const int at = field->property("cursorPosition").toInt();
    QMetaObject::invokeMethod(field, "insert", Q_ARG(int, at), Q_ARG(QString, *text));
    return true;
}

TextFields::TextSource& TextFields::selectionSource()
{
    static TextSource current;
    return current;
}

void TextFields::setSelectionText(TextSource source)
{
    selectionSource() = std::move(source);
}

bool TextFields::readsSelection() const
{
    return bool(selectionSource());
}

void TextFields::pasteSelection(QObject* field, int position)
{
    if (!field || !selectionSource() || field->property("readOnly").toBool()) {
        return;
    }
    field->setProperty("cursorPosition", position);
    // One read at a time: a hung owner holds up only the next middle click, never the interface.
    static QThreadPool reader;
    reader.setMaxThreadCount(1);
    QtConcurrent::run(&reader, selectionSource())
        .then(field, [target = QPointer<QObject>(field)](const std::optional<QString>& text) {
            if (!target || !text || text->isEmpty()) {
                return;
            }
            const int at = target->property("cursorPosition").toInt();
            QMetaObject::invokeMethod(target, "insert", Q_ARG(int, at), Q_ARG(QString, *text));
        });
}
