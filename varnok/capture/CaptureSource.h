#pragma once

#include <QString>

// The application a copy came from, as the builders receive it.
struct CaptureSource {
    QString bundleID;
    QString name;
    QString tintHex;
};
