#include "AppDelegate.h"
#include "GraphicsChoice.h"
#include "InstanceGuard.h"
#include "TerminationSignals.h"
#include "core/Logging.h"
#include "service/CommandClient.h"
#include "service/CommandLine.h"
#include "settings/UserDefaults.h"

#include <QApplication>
#include <QDBusConnection>
#include <QIcon>
#include <QStringList>

#include <cstdio>

int main(int argc, char* argv[])
{
    // What only needs the command line is answered before anything asks for a display.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.append(QString::fromLocal8Bit(argv[i]));
    }
    const CommandLine line = CommandLine::parse(arguments);
    switch (line.action) {
    case CommandLine::Action::version:
        std::printf("%s\n", qPrintable(CommandLine::versionText()));
        return 0;
    case CommandLine::Action::help:
        std::printf("%s", qPrintable(CommandLine::usageText()));
        return 0;
    case CommandLine::Action::invalid:
        std::fprintf(stderr, "varnok: %s\nTry 'varnok --help'.\n", qPrintable(line.error));
        return 1;
    case CommandLine::Action::client: {
        QCoreApplication client(argc, argv);
        return runCommand(line);
    }
    case CommandLine::Action::run:
        break;
    }
    if (line.verbose) {
        Logging::setVerbose();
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
    InstanceGuard guard(InstanceGuard::defaultFolder(), QDBusConnection::sessionBus());
    if (!guard.claim()) {
        if (!guard.error().isEmpty()) {
            std::fprintf(stderr, "varnok: %s\n", qPrintable(guard.error()));
            return 1;
        }
        return 0;
    }

    // The user's settings file, for the life of the application.
    UserDefaults defaults(UserDefaults::defaultPath());
    AppPlatform platform = makeDesktopPlatform();
    platform.defaults = &defaults;
    AppDelegate delegate(std::move(platform));
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::received, &delegate,
                     [&delegate] { delegate.quit(); });
    QObject::connect(&delegate, &AppDelegate::quitting, &guard, &InstanceGuard::release);
    QObject::connect(&guard, &InstanceGuard::reopenRequested, &delegate,
                     [&delegate] { delegate.applicationShouldHandleReopen(); });
    delegate.applicationDidFinishLaunching();
    // Asked to quit while starting (a signal that came during the drawer's first showing): the event loop
    // that would have ended never begins.
    if (delegate.isQuitting()) {
        return 0;
    }
    return QApplication::exec();
}
