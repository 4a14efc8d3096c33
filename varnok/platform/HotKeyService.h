#pragma once

#include <QObject>
#include <QtGlobal>

// Identifies a system-wide hot key: a four-character signature of the application and a number.
struct HotKeyID {
    quint32 signature = 0;
    quint32 id = 0;

    bool operator==(const HotKeyID&) const = default;
};
Q_DECLARE_METATYPE(HotKeyID)

// Key combinations that reach this application while any application is in front. Keys are Qt's
// (Qt::Key); modifiers are Qt's, where Control is the shortcut modifier.
class HotKeyService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~HotKeyService() override = default;

    // False when the combination cannot be had, for example because another application holds it; then
    // nothing is registered under `id`.
    virtual bool registerHotKey(HotKeyID id, int key, Qt::KeyboardModifiers modifiers) = 0;
    virtual void unregisterHotKey(HotKeyID id) = 0;

Q_SIGNALS:
    // Emitted from the platform's event dispatch for each press.
    void hotKeyPressed(HotKeyID id);
};
