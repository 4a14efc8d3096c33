#pragma once

#include "platform/LoginItemService.h"

#include <QString>

// Login item as an XDG autostart entry: ~/.config/autostart/varnok.desktop.
class XdgLoginItemService : public LoginItemService {
public:
    // `autostartFolder` and `executable` default to the user's autostart folder and this program.
    explicit XdgLoginItemService(QString autostartFolder = {}, QString executable = {});

    // A program run from its build folder (a CMakeCache.txt beside its folder) is not added to the session:
    // the entry would point into a folder that is rebuilt, moved or deleted.
    QString unavailableReason() const override;
    Status status() const override;
    bool registerItem() override;
    bool unregisterItem() override;

    QString entryPath() const;
    // Removes an autostart entry that starts this program from its build folder; whether there was one.
    bool removeEntryIntoBuildFolder();

private:
    // Whether the entry starts this very program.
    bool entryStartsThisProgram() const;
    static QString quotedForExec(const QString& path);

    QString m_folder;
    QString m_buildFolder; // the build folder this program runs from; empty for an installed one
    QString m_executable;
};
