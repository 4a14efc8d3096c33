/*
 * Gives QML text fields paste actions fed by functions the application installs, instead of
 * reading the clipboard on the main thread. useSources() reaches the engine's singleton through
 * of() and stores the two sources. paste() inserts the clipboard text at once. pasteSelection()
 * runs the selection source on a one-thread pool and inserts the result through a continuation
 * tied to the field.
 */
#include "TextFields.h"

#include <QPointer>
#include <QQmlEngine>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

TextFields::TextFields()
    : m_selectionReader(std::make_unique<QThreadPool>())
{
    m_selectionReader->setMaxThreadCount(1);
}

TextFields::~TextFields() = default;

TextFields* TextFields::create(QQmlEngine*, QJSEngine*)
{
    auto* instance = new TextFields;
    // The JavaScript engine owns and deletes the singleton handed out here.
    QQmlEngine::setObjectOwnership(instance, QQmlEngine::JavaScriptOwnership);
    return instance;
}

TextFields* TextFields::of(QQmlEngine& engine)
{
    const int type = qmlTypeId("Varnok.Theme", 1, 0, "TextFields");
    // qmlTypeId is negative until the module's type has been registered; in that case no instance
    // is requested.
    return type < 0 ? nullptr : engine.singletonInstance<TextFields*>(type);
}

void TextFields::useSources(QQmlEngine& engine, TextSource clipboard, TextSource selection)
{
    if (TextFields* fields = of(engine)) {
        fields->m_clipboard = std::move(clipboard);
        fields->m_selection = std::move(selection);
    }
}

bool TextFields::paste(QObject* field)
{
    if (!field || !m_clipboard) {
        return false;
    }
    const std::optional<QString> text = m_clipboard();
    // Returning true here still stops the field's own paste. A read-only field or an empty
    // clipboard therefore changes nothing.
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

bool TextFields::readsSelection() const
{
    return bool(m_selection);
}

void TextFields::pasteSelection(QObject* field, int position)
{
    if (!field || !m_selection || field->property("readOnly").toBool()) {
        return;
    }
    field->setProperty("cursorPosition", position);
    QtConcurrent::run(m_selectionReader.get(), m_selection)
        .then(field, [target = QPointer<QObject>(field)](const std::optional<QString>& text) {
            if (!target || !text || text->isEmpty()) {
                return;
            }
            const int at = target->property("cursorPosition").toInt();
            QMetaObject::invokeMethod(target, "insert", Q_ARG(int, at), Q_ARG(QString, *text));
        });
}
