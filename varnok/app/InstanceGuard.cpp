#include "InstanceGuard.h"

#include "service/ClipService.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

namespace {
constexpr QByteArrayView reopenMessage = "reopen\n";
constexpr QByteArrayView acknowledgement = "ok\n";
constexpr int answerTimeoutMs = 2000;
// How long a second start waits for the owner of the bus name to put its object there (it may be starting).
constexpr int busStartTimeoutMs = 15000;
// How long a start waits for an instance that is starting or quitting (it saves what it holds, then lets go
// of the lock).
constexpr int exitTimeoutMs = 30000;

QString socketPath(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("varnok.socket"));
}
} // namespace

InstanceGuard::InstanceGuard(QString folder, std::optional<QDBusConnection> bus, QObject* parent)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_bus(std::move(bus))
    , m_lock(QDir(m_folder).filePath(QStringLiteral("varnok.lock")))
{
    m_lock.setStaleLockTime(0); // a lock is stale only when its process is gone
}

InstanceGuard::~InstanceGuard() = default;

QString InstanceGuard::defaultFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) {
        // No runtime folder of the user's: one of our own in the shared temporary folder, by user id, so
        // that another user's folder is never taken for ours (claim() checks it all the same).
        return QDir(QDir::tempPath()).filePath(QStringLiteral("varnok-%1").arg(::getuid()));
    }
    return QDir(runtime).filePath(QStringLiteral("varnok"));
}

bool InstanceGuard::claim()
{
    QDir().mkpath(m_folder);
    // The lock and the socket decide who runs: the folder must be ours, a real folder, and closed to others.
    struct stat st {};
    const QByteArray native = QFile::encodeName(m_folder);
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) {
        m_error = QStringLiteral("%1 is not a folder of this user's; varnok does not start there. Set "
                                 "XDG_RUNTIME_DIR to a folder of your own, or remove that one.")
                      .arg(m_folder);
        return false;
    }
    ::chmod(native.constData(), 0700);
    const BusClaim bus = claimBusName();
    if (bus == BusClaim::heldElsewhere) {
        return false;
    }
    // The instance that holds the lock is starting (its socket opens in a moment: it is told) or quitting
    // (it gave up the bus name and closed its socket first, then saves, then ends): this start waits for it
    // and runs in its place. One that holds the lock and never answers is not run beside.
    QElapsedTimer waited;
    waited.start();
    while (!m_lock.tryLock(0)) {
        if (tellRunningInstance()) {
            release();
            return false;
        }
        if (waited.elapsed() > exitTimeoutMs) {
            m_error = QStringLiteral("another varnok holds %1 and does not answer after %2 s; end it, then "
                                     "start varnok again")
                          .arg(m_lock.fileName())
                          .arg(exitTimeoutMs / 1000);
            release();
            return false;
        }
        QThread::msleep(50);
    }
    const QString path = socketPath(m_folder);
    QLocalServer::removeServer(path); // left behind by an instance that crashed
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(path)) {
        qWarning("varnok: cannot listen on %s: %s", qPrintable(path), qPrintable(m_server->errorString()));
    }
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (!socket->canReadLine()) {
                    return;
                }
                if (socket->readLine() == reopenMessage) {
                    socket->write(acknowledgement.data(), acknowledgement.size());
                    socket->flush();
                    Q_EMIT reopenRequested();
                }
                socket->disconnectFromServer();
            });
        }
    });
    return true;
}

void InstanceGuard::release()
{
    if (m_ownsBusName) {
        m_bus->unregisterService(ClipService::serviceName);
        m_ownsBusName = false;
    }
    if (m_server) {
        m_server->close();
    }
}

std::optional<bool> InstanceGuard::registerBusName()
{
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        m_bus->interface()->registerService(ClipService::serviceName,
                                            QDBusConnectionInterface::DontQueueService,
                                            QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid()) {
        qWarning("varnok: cannot take the name %s on the session bus: %s",
                 qPrintable(ClipService::serviceName), qPrintable(reply.error().message()));
        return std::nullopt;
    }
    m_ownsBusName = reply.value() == QDBusConnectionInterface::ServiceRegistered;
    return m_ownsBusName;
}

InstanceGuard::BusClaim InstanceGuard::claimBusName()
{
    if (!m_bus || !m_bus->isConnected() || !m_bus->interface()) {
        return BusClaim::unavailable;
    }
    const std::optional<bool> registered = registerBusName();
    if (!registered) {
        return BusClaim::unavailable;
    }
    return *registered ? BusClaim::owned : askOverBus();
}

InstanceGuard::BusClaim InstanceGuard::askOverBus()
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(ClipService::serviceName, ClipService::objectPath,
                                           ClipService::interfaceName, QStringLiteral("OpenSettings"));
        call << QString();
        const QDBusMessage reply = m_bus->call(call, QDBus::Block, busStartTimeoutMs);
        if (reply.type() == QDBusMessage::ReplyMessage) {
            return BusClaim::heldElsewhere;
        }
        const QString error = reply.errorName();
        if (error == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
            error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")) {
            // The owner ended between our request and our call: the name is free again.
            return claimBusName();
        }
        // An owner that was quitting ended without answering: the name is free now, or soon.
        if (error == QLatin1String("org.freedesktop.DBus.Error.NoReply") &&
            waited.elapsed() <= busStartTimeoutMs) {
            if (registerBusName().value_or(false)) {
                return BusClaim::owned;
            }
            QThread::msleep(100);
            continue;
        }
        const bool starting = error == QLatin1String("org.freedesktop.DBus.Error.UnknownObject");
        if (!starting || waited.elapsed() > busStartTimeoutMs) {
            m_error = QStringLiteral("another varnok owns the name %1 on the session bus but does not answer "
                                     "(%2); end it, or wait for it to finish starting")
                          .arg(ClipService::serviceName, reply.errorMessage());
            return BusClaim::heldElsewhere;
        }
        QThread::msleep(100);
    }
}

bool InstanceGuard::tellRunningInstance() const
{
    QLocalSocket socket;
    socket.connectToServer(socketPath(m_folder));
    if (!socket.waitForConnected(answerTimeoutMs)) {
        return false;
    }
    socket.write(reopenMessage.data(), reopenMessage.size());
    if (!socket.waitForBytesWritten(answerTimeoutMs)) {
        return false;
    }
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(answerTimeoutMs)) {
            return false;
        }
    }
    return socket.readLine() == acknowledgement;
}
