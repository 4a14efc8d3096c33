/*
 * Assembles the services of an X11 session into one AppPlatform. It first relabels the
 * layout-dependent keys from the current keyboard layout, then creates each X11 or freedesktop
 * service. The key synthesizer is tied to the hot-key service, so grabs pause while it posts keys.
 * Last, it describes which features the session offers, and the trust service's answer decides
 * whether pasting into the application is listed as available.
 */
#include "AppPlatform.h"

#include <QPointer>

#include "keys/KeyCodes.h"
#include "platform/x11/X11AccessibilityTrust.h"
#include "platform/x11/X11HotKeyService.h"
#include "platform/x11/X11KeySynthesizer.h"
#include "platform/x11/X11KeyboardLayout.h"
#include "platform/x11/X11Pasteboard.h"
#include "platform/x11/X11SelectionText.h"
#include "platform/x11/X11Workspace.h"
#include "platform/xdg/ArchiveUpdateInstaller.h"
#include "platform/xdg/CanberraSoundOutput.h"
#include "platform/xdg/FreedesktopNoticeService.h"
#include "platform/xdg/XdgLoginItemService.h"
#include "storage/MediaStorageService.h"

namespace {
// The symbol keys are named as the user's layout prints them (the recorder, the Shortcuts tab, the tray).
void readLayoutLabels()
{
    // Key codes with no scan code are skipped, since the layout is read by scan code.
    QList<quint32> keys;
    for (const quint16 code : KeyCodes::layoutDependentKeyCodes()) {
        if (const auto scanCode = KeyCodes::scanCodeForKeyCode(code)) {
            keys.append(*scanCode);
        }
    }
    QHash<quint16, QString> labels;
    const QHash<quint32, QString> read = X11KeyboardLayout::labels(keys);
    for (auto it = read.cbegin(); it != read.cend(); ++it) {
        // Labels come back keyed by scan code and are turned back into key codes; a scan code with
        // no key code is dropped.
        if (const auto code = KeyCodes::keyCodeForScanCode(it.key())) {
            labels.insert(*code, it.value());
        }
    }
    KeyCodes::setLayoutLabels(labels);
}
} // namespace

AppPlatform makeX11Platform(std::unique_ptr<Pasteboard> pasteboard)
{
    readLayoutLabels();
    AppPlatform platform;
    // A pasteboard handed in is used as given; the X11 one is made only when none comes.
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
    // Moving the unique_ptr keeps the same object, so the pointer the lambdas captured above still
    // names the service that platform.hotKeys holds.
    platform.hotKeys = std::move(hotKeys);
    auto loginItems = std::make_unique<XdgLoginItemService>();
    loginItems->removeEntryIntoBuildFolder();
    platform.loginItems = std::move(loginItems);
    platform.trust = std::make_unique<X11AccessibilityTrust>();
    platform.sounds = std::make_unique<CanberraSoundOutput>();
    platform.updateInstaller = std::make_unique<ArchiveUpdateInstaller>();
    platform.alerts = std::make_unique<WidgetAlertPresenter>();
    // Each call reads the primary selection anew, with a two-second limit passed to
    // X11SelectionText::read.
    platform.primarySelectionText = [] { return X11SelectionText::read(std::chrono::seconds(2)); };
    platform.notices = std::make_unique<FreedesktopNoticeService>();
    platform.applicationSupport = MediaStorageService::defaultApplicationSupport();
    platform.updateOptions = UpdateManager::Options::fromBuild();
    platform.settingsView = QUrl(QStringLiteral("qrc:/qt/qml/Varnok/Settings/SettingsWindowView.qml"));
    // isTrusted is asked once here; the support table keeps that answer and does not follow later
    // changes.
    const bool canType = platform.trust->isTrusted();
    platform.support = DesktopSupport{
        .session = QStringLiteral("X11"),
        .features = {
            {QStringLiteral("Clipboard history"), QStringLiteral("Every copy, read from the X11 clipboard.")},
            {QStringLiteral("Source application"), QStringLiteral("The X11 session's active window.")},
            canType
                ? DesktopSupport::Feature{QStringLiteral("Paste into the application"),
                                          QStringLiteral("Ctrl+V is typed through XTest.")}
                : DesktopSupport::Feature{QStringLiteral("Paste into the application"),
                                          QStringLiteral("The X server has no XTest extension: a chosen "
                                                         "clip goes to the clipboard, paste it with Ctrl+V."),
                                          false},
            {QStringLiteral("Global shortcut"), QStringLiteral("A key varnok takes itself (Shortcuts tab).")},
        }};
    return platform;
}
