#pragma once

#include "platform/UpdateInstaller.h"

#include <QStringList>

#include <functional>

// Update images on Linux: a tar archive (optionally compressed) that holds varnok.app/. Attaching extracts
// it into the mount folder, refusing any entry that would land outside it; detaching removes the folder.
class ArchiveUpdateInstaller : public UpdateInstaller {
public:
    // Starts a program detached from this process.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;

    explicit ArchiveUpdateInstaller(Launcher launcher = {});

    bool attach(const QString& imagePath, const QString& mountFolder, QString* error) override;
    void detach(const QString& mountFolder) override;
    void removeQuarantine(const QString&) override {}
    bool relaunch(const QString& bundlePath) override;

    // The program inside a bundle.
    static QString executableIn(const QString& bundlePath);

private:
    Launcher m_launcher;
};
