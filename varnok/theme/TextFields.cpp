#include "TextFields.h"

#include <QQmlEngine>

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
