#pragma once

// Finding and pointing at Qt Quick items in the views under test.
#include <QList>
#include <QPoint>
#include <QQuickItem>
#include <QString>

// Items with an object name, through the visual tree (where the delegates of views and repeaters live,
// out of reach of findChildren), in breadth-first order.
inline QList<QQuickItem*> itemsNamed(QQuickItem* root, const QString& name)
{
    QList<QQuickItem*> found;
    QList<QQuickItem*> pending{root};
    while (!pending.isEmpty()) {
        QQuickItem* item = pending.takeFirst();
        if (item->objectName() == name) {
            found.append(item);
        }
        pending.append(item->childItems());
    }
    return found;
}

// The middle of an item in its window's coordinates, where a click lands on it.
inline QPoint sceneCentre(const QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}
