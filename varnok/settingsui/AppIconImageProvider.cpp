/*
 * Serves application icons to QML. The id is percent-decoded into a name, looked up through
 * Icons::application, and drawn square at the larger requested side.
 */
#include "AppIconImageProvider.h"

#include "theme/Icons.h"

#include <QIcon>
#include <QUrl>

AppIconImageProvider::AppIconImageProvider()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage AppIconImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const QString name = QUrl::fromPercentEncoding(id.toUtf8());
    // With no requested size the icon is 56 pixels square; a request of 40×64 gives 64×64.
    const int side = requestedSize.isValid() ? std::max(requestedSize.width(), requestedSize.height()) : 56;
    QIcon icon = Icons::application(name);
    if (icon.isNull()) {
        // If the theme lacks this generic icon too, a null image is returned and its empty size is
        // reported.
        icon = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    }
    const QImage image = icon.isNull() ? QImage() : icon.pixmap(side, side).toImage();
    if (size) {
        *size = image.size();
    }
    return image;
}
