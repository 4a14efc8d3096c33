#include "AppPlatform.h"

#include <QPointer>

#include "platform/x11/X11AccessibilityTrust.h"
#include "platform/x11/X11HotKeyService.h"
#include "platform/x11/X11KeySynthesizer.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11Workspace.h"
#include "platform/xdg/ArchiveUpdateInstaller.h"
#include "platform/xdg/CanberraSoundOutput.h"
#include "platform/xdg/XdgLoginItemService.h"
#include "settings/UserDefaults.h"
#include "storage/MediaStorageService.h"

AppPlatform makeX11Platform(std::unique_ptr<Pasteboard> pasteboard)
{
    AppPlatform platform;
    platform.pasteboard = pasteboard ? std::move(pasteboard) : std::make_unique<X11Pasteboard>();
    platform.workspace = std::make_unique<X11Workspace>();
    auto hotKeys = std::make_unique<X11HotKeyService>();
    auto keys = std::make_unique<X11KeySynthesizer>();
    // Our own paste chord must reach the application in front, even where it is also our shortcut.
    keys->setAroundPosting(
        [grabs = QPointer<X11HotKeyService>(hotKeys.get())] {
            if (grabs)
                grabs->suspendGrabs();
        },
        [grabs = QPointer<X11HotKeyService>(hotKeys.get())] {
            if (grabs)
                grabs->resumeGrabs();
        });
    platform.keys = std::move(keys);
    platform.hotKeys = std::move(hotKeys);
    platform.loginItems = std::make_unique<XdgLoginItemService>();
    platform.trust = std::make_unique<X11AccessibilityTrust>();
    platform.sounds = std::make_unique<CanberraSoundOutput>();
    platform.updateInstaller = std::make_unique<ArchiveUpdateInstaller>();
    platform.alerts = std::make_unique<WidgetAlertPresenter>();
    platform.defaults = &UserDefaults::standard();
    platform.applicationSupport = MediaStorageService::defaultApplicationSupport();
    platform.updateOptions = UpdateManager::Options::fromBuild();
    platform.settingsView = QUrl(QStringLiteral("qrc:/qt/qml/Varnok/Settings/SettingsWindowView.qml"));
    return platform;
}
