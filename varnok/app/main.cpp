#include "AppDelegate.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    // varnok speaks X11; on a Wayland session it runs through XWayland.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("varnok"));
    QApplication::setOrganizationName(QStringLiteral("varnok"));
    QApplication::setDesktopFileName(QStringLiteral("varnok"));
    QApplication::setQuitOnLastWindowClosed(false);

    AppDelegate delegate;
    delegate.applicationDidFinishLaunching();
    return QApplication::exec();
}
