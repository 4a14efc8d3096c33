#pragma once

#include "platform/HotKeyService.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QHash>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <optional>

// System-wide shortcuts through the desktop portal's GlobalShortcuts interface (KDE Plasma, GNOME 48+,
// Hyprland): the desktop owns the key and tells us when it is pressed; the user may confirm or change the
// combination in the desktop's own dialog. Every call is asynchronous, so the main thread never waits on the
// portal.
class PortalHotKeyService : public HotKeyService {
    Q_OBJECT
public:
    static inline const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
    static inline const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
    static inline const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
    static inline const QString requestInterface = QStringLiteral("org.freedesktop.portal.Request");

    explicit PortalHotKeyService(QDBusConnection bus = QDBusConnection::sessionBus(),
                                 QObject* parent = nullptr);

    // Whether the session's portal offers global shortcuts (asks it once, synchronously).
    bool isAvailable();

    bool registerHotKey(HotKeyID id, int key, Qt::KeyboardModifiers modifiers) override;
    void unregisterHotKey(HotKeyID id) override;

    // A combination as the portal writes a trigger ("CTRL+SHIFT+v"): modifiers, then the key's keysym name.
    static QString triggerFor(int key, Qt::KeyboardModifiers modifiers);
    // The id under which a hot key is bound.
    static QString shortcutIdFor(HotKeyID id);

Q_SIGNALS:
    // The portal answered a binding: the triggers the desktop settled on, by shortcut id (empty when the
    // user or the desktop declined).
    void shortcutsBound(const QHash<QString, QString>& triggers);

private Q_SLOTS:
    void onActivated(const QDBusMessage& message);

private:
    struct Binding {
        HotKeyID id;
        QString trigger;
    };

    // Calls a portal method that answers through a Request object; `done` gets the response's results, or
    // nothing when the request failed or was declined.
    void request(const QString& method, QList<QVariant> arguments, QVariantMap options,
                 std::function<void(std::optional<QVariantMap>)> done);
    void createSession();
    void bindAll();

    QDBusConnection m_bus;
    std::optional<bool> m_available;
    QString m_session; // the session's object path, once created
    bool m_creating = false;
    QHash<QString, Binding> m_bindings; // by shortcut id
    int m_nextToken = 0;
};
