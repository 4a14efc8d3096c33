/*
 * Builds the platform for the running desktop session. Outside Wayland it is makeX11Platform()
 * unchanged. On Wayland it starts from the X11 platform and swaps in each service the compositor
 * offers: the clipboard, the window in front, typing through a virtual keyboard, and the global
 * shortcuts portal. For each one it records a DesktopSupport feature whose detail and complete
 * flag say how varnok does it there, or what is missing and what it does instead. Where the
 * desktop keeps its keys, selfCommand() supplies the shell command the user binds to a key.
 */
#include "AppPlatform.h"

#include "core/Logging.h"
#include "platform/wayland/WaylandAccessibilityTrust.h"
#include "platform/wayland/WaylandKeySynthesizer.h"
#include "platform/wayland/WaylandPasteboard.h"
#include "platform/wayland/WaylandWorkspace.h"
#include "platform/xdg/PortalHotKeyService.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// A shortcut service for a desktop that lets no application take a key: nothing is ever registered.
class DesktopOwnedHotKeys : public HotKeyService {
public:
    // Every registration reports failure, so the drawer's key is reached only through the command
    // that is stored alongside this service.
    bool registerHotKey(HotKeyID, int, Qt::KeyboardModifiers) override { return false; }
    void unregisterHotKey(HotKeyID) override {}
};

// `varnok toggle` when this program is the varnok on the PATH, else its full path.
QString toggleCommand()
{
    // For example "varnok toggle" when the PATH finds this binary, else "/full/path/to/varnok
    // toggle".
    return selfCommand() + QStringLiteral(" toggle");
}

// Either sign counts: a non-empty WAYLAND_DISPLAY, or XDG_SESSION_TYPE equal to "wayland".
bool isWaylandSession()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}
} // namespace

// Comparing canonical paths lets a symlink on the PATH that leads to this binary still give the
// short name. When findExecutable finds nothing, its empty result falls through to the full path.
QString selfCommand()
{
    const QString self = QCoreApplication::applicationFilePath();
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("varnok"));
    return !onPath.isEmpty() && QFileInfo(onPath).canonicalFilePath() == QFileInfo(self).canonicalFilePath()
               ? QStringLiteral("varnok")
               : self;
}

// The order matters: the clipboard check decides which makeX11Platform() call builds the base, and
// that assignment replaces the whole struct, so every later Wayland service must be set after it.
AppPlatform makeDesktopPlatform()
{
    if (!isWaylandSession()) {
        return makeX11Platform();
    }
    // varnok's windows go through XWayland; what only the compositor knows is asked of it directly, each
    // service on its own, and what it does not offer is left to XWayland.
    AppPlatform platform;
    DesktopSupport::Feature clipboard{QStringLiteral("Clipboard history")};
    // The pasteboard lives in the if's own scope. On success it is moved into the platform; on
    // failure it is destroyed at the end of the statement.
    if (auto pasteboard = std::make_unique<WaylandPasteboard>(); pasteboard->start()) {
        qCInfo(lcPlatform).noquote() << "Wayland session: the clipboard through" << pasteboard->protocol();
        clipboard.detail =
            QStringLiteral("Every copy, read through the desktop's %1 protocol.").arg(pasteboard->protocol());
        // makeX11Platform() also fills every other service, and the code below only overwrites
        // some of them.
        platform = makeX11Platform(std::move(pasteboard));
    } else {
        qCInfo(lcPlatform) << "Wayland session without a data-control protocol: the clipboard as XWayland "
                              "mirrors it";
        clipboard.detail = QStringLiteral(
            "This desktop lets no application watch the clipboard (it offers no data-control protocol): "
            "varnok "
            "sees only the copies the desktop passes on to X11 applications, and may miss the others.");
        clipboard.complete = false;
        platform = makeX11Platform();
    }
    DesktopSupport::Feature source{QStringLiteral("Source application")};
    // On failure platform.workspace keeps what makeX11Platform() gave.
    if (auto workspace = std::make_unique<WaylandWorkspace>(); workspace->start()) {
        qCInfo(lcPlatform).noquote() << "Wayland session: the application in front through"
                                     << workspace->protocol();
        source.detail = QStringLiteral("The focused window, through the desktop's %1 protocol.")
                            .arg(workspace->protocol());
        platform.workspace = std::move(workspace);
    } else {
        source.detail = QStringLiteral(
            "This desktop does not tell applications which window is in front: only X11 windows are known, "
            "so "
            "copies made in Wayland applications show no source and ignored applications are not recognised "
            "there.");
        source.complete = false;
    }
    // The synthesizer is created outside the if because canType also goes to the accessibility
    // trust below.
    auto keys = std::make_unique<WaylandKeySynthesizer>();
    const bool canType = keys->start();
    DesktopSupport::Feature paste{QStringLiteral("Paste into the application")};
    if (canType) {
        qCInfo(lcPlatform) << "Wayland session: pasting through a virtual keyboard";
        // Without a virtual keyboard, platform.keys keeps what makeX11Platform() gave.
        platform.keys = std::move(keys);
        paste.detail = QStringLiteral("Ctrl+V is typed through the desktop's virtual keyboard protocol.");
    } else {
        qCInfo(lcPlatform)
            << "Wayland session without virtual keyboards: a chosen clip goes to the clipboard";
        paste.detail =
            QStringLiteral("This desktop lets no application type into another (it offers no virtual "
                           "keyboard): a chosen clip goes to the clipboard, paste it with Ctrl+V.");
        paste.complete = false;
    }
    // Trust is set in both cases and learns whether typing works.
    platform.trust = std::make_unique<WaylandAccessibilityTrust>(canType);
    // Set for every Wayland session, whichever services started.
    platform.drawerFillsScreen = true;
    // The desktop owns the keys: through its portal where it has one, else through a shortcut of its own
    // settings that runs `varnok toggle`.
    DesktopSupport::Feature shortcut{QStringLiteral("Global shortcut")};
    if (auto portal = std::make_unique<PortalHotKeyService>(); portal->isAvailable()) {
        platform.hotKeys = std::move(portal);
        shortcut.detail =
            QStringLiteral("Registered with the desktop's global shortcuts portal, which may ask you "
                           "to confirm the key.");
    } else {
        // The command lands in desktopShortcutCommand, where the Shortcuts tab shows it in place
        // of the recorder.
        platform.hotKeys = std::make_unique<DesktopOwnedHotKeys>();
        platform.desktopShortcutCommand = toggleCommand();
        qCInfo(lcPlatform).noquote() << "Wayland session without the shortcuts portal: bind"
                                     << platform.desktopShortcutCommand
                                     << "to a key in the desktop's settings";
        shortcut.detail =
            QStringLiteral("This desktop keeps its keys to itself: bind the command shown in the "
                           "Shortcuts tab to a key in the desktop's own settings.");
        shortcut.complete = false;
    }
    // Only the first entry of the colon-separated list is kept, e.g. "sway:wlroots" gives "sway"
    // and so "Wayland (sway)". An unset variable gives plain "Wayland".
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP").section(u':', 0, 0);
    // The features are listed in this fixed order: clipboard, source, paste, shortcut.
    platform.support =
        DesktopSupport{.session = desktop.isEmpty() ? QStringLiteral("Wayland")
                                                    : QStringLiteral("Wayland (%1)").arg(desktop),
                       .features = {clipboard, source, paste, shortcut}};
    return platform;
}
