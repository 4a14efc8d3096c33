#pragma once

#include <QString>

// An application with a window on screen. The bundle identifier is the platform's stable application id
// (on Linux the desktop-file id); it is empty when the application cannot be identified.
struct RunningApplication {
    QString bundleIdentifier;
    QString localizedName;
    qint64 processIdentifier = 0;
    quint64 windowId = 0;

    bool operator==(const RunningApplication&) const = default;
};
