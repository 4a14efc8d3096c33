#pragma once

#include <QIcon>
#include <QImage>

// The logo images: the full-size logo from the application's resources, and its 18 x 18 rendition for the
// tray. A null image means there is no logo.
namespace AppLogo {
const QImage& appLogo();
const QImage& menuBarLogo();
// The tray icon: the menu-bar logo, else the stacked-squares symbol in the accent blue.
QIcon statusIcon();
} // namespace AppLogo
