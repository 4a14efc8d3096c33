#pragma once

#include <QDBusConnection>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QLocalServer;

// Keeps varnok to one instance per user. Where there is a session bus, the instance is the one that owns
// varnok's name on it: a later start asks that one over the bus to come forward, then ends. The first
// instance also holds a lock and listens on a local socket in the runtime folder, which decides alone where
// there is no bus (and keeps a start without a bus from running beside one with it).
class InstanceGuard : public QObject {
    Q_OBJECT
public:
    // `folder` holds the lock and the socket; the user's runtime folder by default. `bus` is the session
    // bus, when there is one to hold the name on.
    explicit InstanceGuard(QString folder = defaultFolder(),
                           std::optional<QDBusConnection> bus = std::nullopt, QObject* parent = nullptr);
    ~InstanceGuard() override;

    static QString defaultFolder();

    // True when this process is now the only instance. False when another one runs; it has then been asked
    // to come forward (`reopenRequested` there). False with `error()` set when the folder cannot be trusted
    // (it belongs to another user, or is a link): nothing was started.
    bool claim();
    const QString& error() const { return m_error; }
    bool isPrimary() const { return m_server != nullptr; }
    // Whether this instance owns varnok's name on the bus.
    bool ownsBusName() const { return m_ownsBusName; }
    // The instance is quitting: it gives up the bus name and stops answering later starts, which then wait
    // for the lock (held until the process ends) and start in its place.
    void release();

Q_SIGNALS:
    void reopenRequested();

private:
    enum class BusClaim { owned, heldElsewhere, unavailable };
    BusClaim claimBusName();
    // Asks the bus for varnok's name: whether it is ours now; nothing when the bus refused the request.
    std::optional<bool> registerBusName();
    // Asks the owner of the bus name to come forward. While it is still starting, its object is not yet
    // on the bus: that is waited for. When the owner has gone meanwhile, the name is taken here instead.
    BusClaim askOverBus();
    bool tellRunningInstance() const;

    QString m_folder;
    QString m_error;
    std::optional<QDBusConnection> m_bus;
    bool m_ownsBusName = false;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
};
