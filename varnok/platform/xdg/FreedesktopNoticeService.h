#pragma once

#include "platform/NoticeService.h"

#include <QDBusConnection>

// Notices through the desktop's notification server (org.freedesktop.Notifications on the session bus),
// which every Linux desktop runs: GNOME Shell, Plasma, and mako, dunst and the like elsewhere.
class FreedesktopNoticeService : public NoticeService {
public:
    explicit FreedesktopNoticeService(QDBusConnection bus = QDBusConnection::sessionBus());

    bool show(const QString& title, const QString& body, Delivery delivery = Delivery::later) override;

private:
    QDBusConnection m_bus;
};
