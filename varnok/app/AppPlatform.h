#pragma once

#include "AlertPresenter.h"
#include "platform/AccessibilityTrust.h"
#include "platform/HotKeyService.h"
#include "platform/KeySynthesizer.h"
#include "platform/LoginItemService.h"
#include "platform/NoticeService.h"
#include "platform/Pasteboard.h"
#include "platform/SoundOutput.h"
#include "platform/UpdateInstaller.h"
#include "platform/Workspace.h"
#include "updates/UpdateManager.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class UserDefaults;

// What the desktop session lets varnok do, service by service, in the words of the Privacy tab.
struct DesktopSupport {
    struct Feature {
        QString title;  // what the user gets
        QString detail; // how varnok does it here, or what the desktop lacks and what varnok does instead
        bool complete = true;
    };
    QString session; // "X11", "Wayland (sway)"
    QList<Feature> features;
};

// Everything the application takes from its surroundings: the platform services, where it keeps its
// files and settings, and how it installs updates. The real desktop and the tests each make one.
struct AppPlatform {
    std::unique_ptr<Pasteboard> pasteboard;
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<KeySynthesizer> keys;
    std::unique_ptr<HotKeyService> hotKeys;
    std::unique_ptr<LoginItemService> loginItems;
    std::unique_ptr<AccessibilityTrust> trust;
    std::unique_ptr<SoundOutput> sounds;
    std::unique_ptr<UpdateInstaller> updateInstaller;
    std::unique_ptr<AlertPresenter> alerts;
    std::unique_ptr<NoticeService> notices; // none: notices go to the tray icon, where there is one
    UserDefaults* defaults = nullptr;       // not owned
    QString applicationSupport;             // the folder that holds varnok/ with the store and the media
    UpdateManager::Options updateOptions;
    QUrl settingsView; // the settings window's QML; none for an empty frame
    // The window manager centres the drawer's window instead of putting it where it asks (XWayland on a
    // compositor): the window then fills the screen, with the drawer at its bottom.
    bool drawerFillsScreen = false;
    // Where the desktop keeps its keys to itself: the command the user binds to a key there (the Shortcuts
    // tab shows it in place of the recorder). Empty where varnok takes the key.
    QString desktopShortcutCommand;
    // The text of the primary selection, read with a deadline; called away from the main thread. None
    // where Qt's own reading of it is to be used.
    std::function<std::optional<QString>()> primarySelectionText;
    // Whether the desktop shows tray icons; none: Qt's own answer.
    std::function<bool()> trayAvailable;
    DesktopSupport support;
};

// How the user runs this copy of varnok from a shell: "varnok" where that is it on the PATH, else its
// full path (a build folder's copy).
QString selfCommand();

// The platform of a desktop session on X11; `pasteboard` stands in for the X11 clipboard when given.
AppPlatform makeX11Platform(std::unique_ptr<Pasteboard> pasteboard = nullptr);
// The platform of this session: on Wayland, each service the compositor offers through its protocols, the
// rest through XWayland; on X11, makeX11Platform().
AppPlatform makeDesktopPlatform();
