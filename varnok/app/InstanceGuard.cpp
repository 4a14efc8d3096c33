#include "InstanceGuard.h"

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
