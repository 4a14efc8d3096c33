#include "AppLogo.h"

#include "theme/Symbols.h"

#include <QFile>
#include <QPainter>
#include <QThreadPool>

#include <algorithm>
#include <array>

namespace AppLogo {

const QImage& appLogo()
{
    static const QImage logo = [] {
        for (const char* source : {":/varnok/logo.png", ":/varnok/AppIcon.png"}) {
            QImage image(QString::fromLatin1(source));
            if (!image.isNull()) {
                return image;
            }
        }
        return QImage();
    }();
    return logo;
}

const QImage& menuBarLogo()
{
    static const QImage logo = [] {
        if (appLogo().isNull()) {
            return QImage();
        }
        QImage image(18, 18, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, 18, 18), appLogo()); // stretched to fill the square
        return image;
    }();
    return logo;
}

namespace {
// The sizes a desktop shows a window's icon at; the tray's larger rendition is one of them.
constexpr std::array iconSizes{16, 24, 32, 48, 64, 128, 256};
constexpr int trayIconSize = 64;
} // namespace

const QList<QImage>& windowIconImages()
{
    // The full-size logo would be a megabyte on every window (X11 sends each size of the icon).
    static const QList<QImage> images = [] {
        QList<QImage> scaled;
        if (!appLogo().isNull()) {
            for (const int size : iconSizes) {
                scaled.append(appLogo().scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
            }
        }
        return scaled;
    }();
    return images;
}

void prepareInBackground()
{
    QThreadPool::globalInstance()->start([] {
        menuBarLogo();
        windowIconImages();
    });
}

QIcon statusIcon()
{
    if (!menuBarLogo().isNull()) {
        QIcon icon(QPixmap::fromImage(menuBarLogo()));
        const auto tray = std::find(iconSizes.cbegin(), iconSizes.cend(), trayIconSize);
        icon.addPixmap(QPixmap::fromImage(windowIconImages().at(tray - iconSizes.cbegin())));
        return icon;
    }
    return QIcon(QPixmap::fromImage(
        Symbols::render(QStringLiteral("square.stack.3d.up.fill"), 64, QColor(0x0A, 0x84, 0xFF))));
}

} // namespace AppLogo
