#include "PortalHotKeyService.h"

#include "Keysyms.h"
#include "core/Logging.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <xkbcommon/xkbcommon.h>

namespace {
// One shortcut as the portal describes it: an id and its properties.
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};
using PortalShortcuts = QList<PortalShortcut>;

QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut)
{
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}
} // namespace

Q_DECLARE_METATYPE(PortalShortcut)
Q_DECLARE_METATYPE(PortalShortcuts)

// Receives the Response of one portal request, then goes.
class PortalResponse : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void(std::optional<QVariantMap>)>;
    explicit PortalResponse(Done done, QObject* parent)
        : QObject(parent)
        , m_done(std::move(done))
    {
    }
    void fail() { finish(std::nullopt); }

public Q_SLOTS:
    void response(uint code, const QVariantMap& results)
    {
        // 0: done; 1: the user declined; 2: ended otherwise.
        finish(code == 0 ? std::optional<QVariantMap>(results) : std::nullopt);
    }

private:
    void finish(std::optional<QVariantMap> results)
    {
        if (m_done) {
            Done done = std::move(m_done);
            m_done = nullptr;
            done(std::move(results));
        }
        deleteLater();
    }
    Done m_done;
};

PortalHotKeyService::PortalHotKeyService(QDBusConnection bus, QObject* parent)
    : HotKeyService(parent)
    , m_bus(std::move(bus))
{
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcuts>();
    m_bus.connect(portalService, portalPath, shortcutsInterface, QStringLiteral("Activated"), this,
                  SLOT(onActivated(QDBusMessage)));
}

bool PortalHotKeyService::isAvailable()
{
    if (!m_available) {
        QDBusMessage get = QDBusMessage::createMethodCall(portalService, portalPath,
                                                          QStringLiteral("org.freedesktop.DBus.Properties"),
                                                          QStringLiteral("Get"));
        get << shortcutsInterface << QStringLiteral("version");
        const QDBusMessage reply = m_bus.call(get, QDBus::Block, 2000);
        m_available = reply.type() == QDBusMessage::ReplyMessage;
        qCInfo(lcPlatform) << "shortcuts: the desktop portal" << (*m_available ? "offers" : "does not offer")
                           << "global shortcuts";
    }
    return *m_available;
}

QString PortalHotKeyService::shortcutIdFor(HotKeyID id)
{
    return QStringLiteral("varnok-%1-%2").arg(id.signature).arg(id.id);
}

QString PortalHotKeyService::triggerFor(int key, Qt::KeyboardModifiers modifiers)
{
    QStringList parts;
    if (modifiers & Qt::ControlModifier) {
        parts << QStringLiteral("CTRL");
    }
    if (modifiers & Qt::AltModifier) {
        parts << QStringLiteral("ALT");
    }
    if (modifiers & Qt::ShiftModifier) {
        parts << QStringLiteral("SHIFT");
    }
    if (modifiers & Qt::MetaModifier) {
        parts << QStringLiteral("LOGO");
    }
    char name[64] = {};
    const quint32 keysym = Keysyms::forQtKey(key);
    if (keysym == 0 || xkb_keysym_get_name(keysym, name, sizeof name) <= 0) {
        return {};
    }
    parts << QString::fromLatin1(name);
    return parts.join(u'+');
}

bool PortalHotKeyService::registerHotKey(HotKeyID id, int key, Qt::KeyboardModifiers modifiers)
{
    const QString trigger = triggerFor(key, modifiers);
    if (trigger.isEmpty() || !isAvailable()) {
        return false;
    }
    m_bindings.insert(shortcutIdFor(id), Binding{id, trigger});
    if (m_session.isEmpty()) {
        createSession();
    } else {
        bindAll();
    }
    return true;
}

void PortalHotKeyService::unregisterHotKey(HotKeyID id)
{
    // The portal cannot take one shortcut back; its presses are no longer passed on.
    m_bindings.remove(shortcutIdFor(id));
}

void PortalHotKeyService::request(const QString& method, QList<QVariant> arguments, QVariantMap options,
                                  std::function<void(std::optional<QVariantMap>)> done)
{
    // The request's object is named after our token, so its answer can be listened for before the call.
    const QString token = QStringLiteral("varnok%1").arg(++m_nextToken);
    options.insert(QStringLiteral("handle_token"), token);
    const QString sender = m_bus.baseService().mid(1).replace(u'.', u'_');
    const QString expected = QStringLiteral("%1/request/%2/%3").arg(portalPath, sender, token);
    auto* response = new PortalResponse(std::move(done), this);
    m_bus.connect(portalService, expected, requestInterface, QStringLiteral("Response"), response,
                  SLOT(response(uint, QVariantMap)));

    arguments.append(options);
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, method);
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, watcher, response, expected, method](QDBusPendingCallWatcher*) {
                watcher->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
                if (reply.isError()) {
                    qCWarning(lcPlatform)
                        << "shortcuts: the portal refused" << method << "-" << reply.error().message();
                    response->fail();
                    return;
                }
                // An older portal names the request differently: listen there too.
                if (const QString path = reply.value().path(); path != expected) {
                    m_bus.connect(portalService, path, requestInterface, QStringLiteral("Response"), response,
                                  SLOT(response(uint, QVariantMap)));
                }
            });
}

void PortalHotKeyService::createSession()
{
    if (m_creating) {
        return;
    }
    m_creating = true;
    request(QStringLiteral("CreateSession"), {},
            {{QStringLiteral("session_handle_token"), QStringLiteral("varnok")}},
            [this](std::optional<QVariantMap> results) {
                m_creating = false;
                const QVariant handle =
                    results ? results->value(QStringLiteral("session_handle")) : QVariant();
                m_session = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path()
                                                                 : handle.toString();
                if (m_session.isEmpty()) {
                    qCWarning(lcPlatform) << "shortcuts: the portal made no session";
                    return;
                }
                bindAll();
            });
}

void PortalHotKeyService::bindAll()
{
    PortalShortcuts shortcuts;
    for (auto it = m_bindings.cbegin(); it != m_bindings.cend(); ++it) {
        shortcuts.append({it.key(),
                          {{QStringLiteral("description"), QStringLiteral("Show or hide the varnok drawer")},
                           {QStringLiteral("preferred_trigger"), it->trigger}}});
    }
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts), QString()}, {},
            [this](std::optional<QVariantMap> results) {
                QHash<QString, QString> triggers;
                if (results) {
                    PortalShortcuts bound;
                    results->value(QStringLiteral("shortcuts")).value<QDBusArgument>() >> bound;
                    for (const PortalShortcut& shortcut : std::as_const(bound)) {
                        triggers.insert(
                            shortcut.id,
                            shortcut.properties.value(QStringLiteral("trigger_description")).toString());
                    }
                }
                qCInfo(lcPlatform) << "shortcuts: the portal bound" << triggers;
                Q_EMIT shortcutsBound(triggers);
            });
}

void PortalHotKeyService::onActivated(const QDBusMessage& message)
{
    // Activated(o session_handle, s shortcut_id, t timestamp, a{sv} options)
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() < 2 || arguments.at(0).value<QDBusObjectPath>().path() != m_session) {
        return;
    }
    if (const auto it = m_bindings.constFind(arguments.at(1).toString()); it != m_bindings.cend()) {
        Q_EMIT hotKeyPressed(it->id);
    }
}

#include "PortalHotKeyService.moc"
