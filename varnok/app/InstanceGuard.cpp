#include "InstanceGuard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QThread>

namespace {
constexpr QByteArrayView reopenMessage = "reopen\n";
constexpr QByteArrayView acknowledgement = "ok\n";
constexpr int answerTimeoutMs = 2000;

QString socketPath(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral("varnok.socket"));
}
} // namespace

InstanceGuard::InstanceGuard(QString folder, QObject* parent)
    : QObject(parent)
    , m_folder(std::move(folder))
    , m_lock(QDir(m_folder).filePath(QStringLiteral("varnok.lock")))
{
    m_lock.setStaleLockTime(0); // a lock is stale only when its process is gone
}

InstanceGuard::~InstanceGuard() = default;

QString InstanceGuard::defaultFolder()
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) {
        runtime = QDir::tempPath();
    }
    return QDir(runtime).filePath(QStringLiteral("varnok"));
}

bool InstanceGuard::claim()
{
    QDir().mkpath(m_folder);
    QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The running instance may still be starting: give it a moment to open its socket.
    QElapsedTimer waited;
    waited.start();
    while (!m_lock.tryLock(0)) {
        if (tellRunningInstance()) {
            return false;
        }
        if (waited.elapsed() > answerTimeoutMs) {
            // It holds the lock but does not answer; do not start a second capture.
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
