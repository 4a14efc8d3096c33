#pragma once

#include "platform/LoginItemService.h"

#include <QString>

// Login item as an XDG autostart entry: ~/.config/autostart/varnok.desktop.
class XdgLoginItemService : public LoginItemService {
public:
    // `autostartFolder` and `executable` default to the user's autostart folder and this program.
    explicit XdgLoginItemService(QString autostartFolder = {}, QString executable = {});

    Status status() const override;
    bool registerItem() override;
    bool unregisterItem() override;

    QString entryPath() const;

private:
    QString m_folder;
    QString m_executable;
};
