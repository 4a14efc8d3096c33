#pragma once

#include <QString>

// The system steps of installing an update: opening the downloaded image into a folder, closing it again,
// clearing download marks from an installed bundle, and starting the new version.
class UpdateInstaller {
public:
    virtual ~UpdateInstaller() = default;
    // Makes the image's contents appear in `mountFolder`. False, with `error` set, when it cannot.
    virtual bool attach(const QString& imagePath, const QString& mountFolder, QString* error) = 0;
    virtual void detach(const QString& mountFolder) = 0;
    virtual void removeQuarantine(const QString& bundlePath) = 0;
    // Starts the bundle's program shortly after this process has gone. False when it could not be started.
    virtual bool relaunch(const QString& bundlePath) = 0;
};
