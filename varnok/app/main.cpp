#include "AppDelegate.h"
#include "GraphicsChoice.h"
#include "InstanceGuard.h"
#include "core/Logging.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstring>

int main(int argc, char* argv[])
{
    // --verbose: every logging category on, for a bug report.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--verbose") == 0) {
            Logging::setVerbose();
        }
    }
    // varnok speaks X11; on a Wayland session it runs through XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("varnok"));
    QApplication::setOrganizationName(QStringLiteral("varnok"));
    QApplication::setDesktopFileName(QStringLiteral("varnok"));
    QApplication::setQuitOnLastWindowClosed(false);
    GraphicsChoice::apply();
    // Icons the desktop's theme lacks (or all of them, in a session without a desktop) come from Adwaita.
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));

    // A second start hands over to the running instance, which brings up its settings window.
    InstanceGuard guard;
    if (!guard.claim()) {
        if (!guard.error().isEmpty()) {
            std::fprintf(stderr, "varnok: %s\n", qPrintable(guard.error()));
            return 1;
        }
        return 0;
    }

    AppDelegate delegate(makeX11Platform());
    QObject::connect(&guard, &InstanceGuard::reopenRequested, &delegate,
                     [&delegate] { delegate.applicationShouldHandleReopen(); });
    delegate.applicationDidFinishLaunching();
    return QApplication::exec();
}
