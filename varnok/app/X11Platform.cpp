#include "AppPlatform.h"

#include "platform/x11/ArchiveUpdateInstaller.h"
#include "platform/x11/CanberraSoundOutput.h"
#include "platform/x11/X11AccessibilityTrust.h"
#include "platform/x11/X11HotKeyService.h"
#include "platform/x11/X11KeySynthesizer.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11Workspace.h"
#include "platform/x11/XdgLoginItemService.h"
#include "settings/UserDefaults.h"
#include "storage/MediaStorageService.h"

AppPlatform makeX11Platform()
{
    AppPlatform platform;
    platform.pasteboard = std::make_unique<X11Pasteboard>();
    platform.workspace = std::make_unique<X11Workspace>();
    platform.keys = std::make_unique<X11KeySynthesizer>();
    platform.hotKeys = std::make_unique<X11HotKeyService>();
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
