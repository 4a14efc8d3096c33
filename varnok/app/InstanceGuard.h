#pragma once

#include <QLockFile>
#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;

// Keeps varnok to one instance per user. The first instance holds a lock and listens on a local socket in
// the runtime folder; a later start tells it to come forward and then ends.
class InstanceGuard : public QObject {
    Q_OBJECT
public:
    // `folder` holds the lock and the socket; the user's runtime folder by default.
    explicit InstanceGuard(QString folder = defaultFolder(), QObject* parent = nullptr);
    ~InstanceGuard() override;

    static QString defaultFolder();

    // True when this process is now the only instance. False when another one runs; it has then been asked
    // to come forward (`reopenRequested` there). False with `error()` set when the folder cannot be trusted
    // (it belongs to another user, or is a link): nothing was started.
    bool claim();
    const QString& error() const { return m_error; }
    bool isPrimary() const { return m_server != nullptr; }

Q_SIGNALS:
    void reopenRequested();

private:
    bool tellRunningInstance() const;

    QString m_folder;
    QString m_error;
    QLockFile m_lock;
    std::unique_ptr<QLocalServer> m_server;
};
