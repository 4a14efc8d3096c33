#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>

// Process-wide named notifications, posted and delivered on the main thread. An observer lives as long as
// its context object.
class NotificationCenter : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QVariant& object)>;

    using QObject::QObject;
    static NotificationCenter& shared();

    void post(const QString& name, const QVariant& object = {});
    void addObserver(const QString& name, QObject* context, Handler handler);

private:
    struct Observer {
        QPointer<QObject> context;
        Handler handler;
    };
    QHash<QString, QList<Observer>> m_observers;
};
