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
    bool registerHotKey(HotKeyID, int, Qt::KeyboardModifiers) override { return false; }
    void unregisterHotKey(HotKeyID) override {}
};

// `varnok toggle` when this program is the varnok on the PATH, else its full path.
QString toggleCommand()
{
    const QString self = QCoreApplication::applicationFilePath();
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("varnok"));
    const QString program =
        !onPath.isEmpty() && QFileInfo(onPath).canonicalFilePath() == QFileInfo(self).canonicalFilePath()
            ? QStringLiteral("varnok")
            : self;
    return program + QStringLiteral(" toggle");
}

bool isWaylandSession()
{
    return !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
}
} // namespace

AppPlatform makeDesktopPlatform()
{
    if (!isWaylandSession()) {
        return makeX11Platform();
    }
    // varnok's windows go through XWayland; what only the compositor knows is asked of it directly, each
    // service on its own, and what it does not offer is left to XWayland.
    AppPlatform platform;
    if (auto pasteboard = std::make_unique<WaylandPasteboard>(); pasteboard->start()) {
        qCInfo(lcPlatform).noquote() << "Wayland session: the clipboard through" << pasteboard->protocol();
        platform = makeX11Platform(std::move(pasteboard));
    } else {
        qCInfo(lcPlatform) << "Wayland session without a data-control protocol: the clipboard as XWayland "
                              "mirrors it";
        platform = makeX11Platform();
    }
    if (auto workspace = std::make_unique<WaylandWorkspace>(); workspace->start()) {
        qCInfo(lcPlatform) << "Wayland session: the application in front through wlr-foreign-toplevel";
        platform.workspace = std::move(workspace);
    }
    auto keys = std::make_unique<WaylandKeySynthesizer>();
    const bool canType = keys->start();
    if (canType) {
        qCInfo(lcPlatform) << "Wayland session: pasting through a virtual keyboard";
        platform.keys = std::move(keys);
    } else {
        qCInfo(lcPlatform)
            << "Wayland session without virtual keyboards: a chosen clip goes to the clipboard";
    }
    platform.trust = std::make_unique<WaylandAccessibilityTrust>(canType);
    platform.drawerFillsScreen = true;
    // The desktop owns the keys: through its portal where it has one, else through a shortcut of its own
    // settings that runs `varnok toggle`.
    if (auto portal = std::make_unique<PortalHotKeyService>(); portal->isAvailable()) {
        platform.hotKeys = std::move(portal);
    } else {
        platform.hotKeys = std::make_unique<DesktopOwnedHotKeys>();
        platform.desktopShortcutCommand = toggleCommand();
        qCInfo(lcPlatform).noquote() << "Wayland session without the shortcuts portal: bind"
                                     << platform.desktopShortcutCommand
                                     << "to a key in the desktop's settings";
    }
    return platform;
}
