/*
 * Keeps observers per name, each with a guarded context, and calls the handlers of live ones
 * synchronously when that name is posted.
 */
#include "NotificationCenter.h"

NotificationCenter& NotificationCenter::shared()
{
    static NotificationCenter center;
    return center;
}

void NotificationCenter::post(const QString& name, const QVariant& object)
{
    auto it = m_observers.find(name);
    if (it == m_observers.end()) {
        return;
    }
    // Observers whose context is gone are pruned only when their own name is posted.
    it->removeIf([](const Observer& o) { return o.context.isNull(); });
    // A handler may add observers; deliver to the ones registered when the post began.
    const QList<Observer> observers = *it;
    for (const Observer& observer : observers) {
        // Checked again because an earlier handler may destroy a later observer's context.
        if (observer.context) {
            observer.handler(object);
        }
    }
}

void NotificationCenter::addObserver(const QString& name, QObject* context, Handler handler)
{
    m_observers[name].append(Observer{context, std::move(handler)});
}
