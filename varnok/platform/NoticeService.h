#pragma once

#include <QString>

// Tells the user something that needs no answer, in the desktop's own notifications.
class NoticeService {
public:
    enum class Delivery {
        later, // handed over without waiting for the desktop
        now,   // on its way before show() returns: the process is about to end
    };

    virtual ~NoticeService() = default;
    // False when the desktop has no place for notices; the caller then finds another way.
    virtual bool show(const QString& title, const QString& body, Delivery delivery = Delivery::later) = 0;
};
