#include "FreedesktopNoticeService.h"

#include "core/Logging.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>

namespace {
const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
constexpr int deliveryTimeoutMs = 1000;
} // namespace

FreedesktopNoticeService::FreedesktopNoticeService(QDBusConnection bus)
    : m_bus(std::move(bus))
{
}

bool FreedesktopNoticeService::show(const QString& title, const QString& body, Delivery delivery)
{
    QDBusConnectionInterface* daemon = m_bus.isConnected() ? m_bus.interface() : nullptr;
    if (!daemon) {
        return false;
    }
    // A server that is not running yet may still be started by the bus for the call.
    const bool running = daemon->isServiceRegistered(service).value();
    if (!running && !daemon->activatableServiceNames().value().contains(service)) {
        return false;
    }
    QDBusMessage notify = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{
        {QStringLiteral("desktop-entry"), QStringLiteral("varnok")},
        {QStringLiteral("urgency"), QVariant::fromValue<uchar>(1)},
    };
    notify << QStringLiteral("varnok") << 0u << QStringLiteral("varnok") << title << body << QStringList()
           << hints << -1;
    if (delivery == Delivery::now) {
        const QDBusMessage reply = m_bus.call(notify, QDBus::Block, deliveryTimeoutMs);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            qCWarning(lcPlatform) << "the notice was not shown:" << reply.errorMessage();
            return false;
        }
        return true;
    }
    // The server's answer (an id) is of no use to us; a server that never answers holds up nothing.
    m_bus.asyncCall(notify, deliveryTimeoutMs);
    return true;
}
