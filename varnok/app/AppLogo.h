#pragma once

#include <QIcon>
#include <QImage>
#include <QList>

// The logo images: the full-size logo from the application's resources, and its 18 x 18 rendition for the
// tray. A null image means there is no logo.
namespace AppLogo {
const QImage& appLogo();
const QImage& menuBarLogo();
// The logo at the sizes a desktop shows a window's icon at (none without a logo).
const QList<QImage>& windowIconImages();
// Decodes and scales the logo on a thread of the pool, so that whoever asks for it later does not.
void prepareInBackground();
// The tray icon: the menu-bar logo, else the stacked-squares symbol in the accent blue.
QIcon statusIcon();
} // namespace AppLogo
