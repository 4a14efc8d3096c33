/*
 * Serves card pictures to QML by an id whose first slash-separated section picks the source: the
 * thumbnail cache, an image clip's thumbnail or payload, or an icon from the icon theme. The
 * "rounded" kind wraps another id: it fetches that picture at its natural size, then scales it
 * into the requested size and clips its corners in the local helper. A source that yields nothing
 * leaves a null image, and the size reported back is always the returned image's size.
 */
#include "DeckImageProvider.h"

#include "deck/ThumbnailCache.h"
#include "theme/Icons.h"

#include <QIcon>
#include <QMimeDatabase>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>

DeckImageProvider::DeckImageProvider(ThumbnailCache& thumbnails,
                                     std::function<QString(const QString&)> iconName)
    : QQuickImageProvider(QQuickImageProvider::Image)
    , m_thumbnails(thumbnails)
    , m_iconName(std::move(iconName))
{
}

namespace {
// The picture scaled to fill `box` (cut at the sides that stick out) or to fit inside it, with rounded
// corners: drawn here so that any renderer shows them, also one without shaders.
QImage rounded(const QImage& picture, const QSize& box, bool cover, int radius)
{
    // With no requested size the box is empty, so the picture comes back unscaled and with square
    // corners.
    if (picture.isNull() || box.isEmpty()) {
        return picture;
    }
    // Example: a 400x200 picture in a 100x100 box; cover scales to 200x100 on a 100x100 canvas, so
    // the target starts at x = -50 and 50 pixels are cut at each side; fit scales to 100x50 on a
    // 100x50 canvas, placed at the origin.
    const QSize scaled =
        picture.size().scaled(box, cover ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
    const QSize canvas = cover ? box : scaled;
    QImage out(canvas, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), canvas), radius, radius);
    painter.setClipPath(shape);
    const QRect target(QPoint((canvas.width() - scaled.width()) / 2, (canvas.height() - scaled.height()) / 2),
                       scaled);
    painter.drawImage(target, picture);
    return out;
}
} // namespace

QImage DeckImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const QString kind = id.section(u'/', 0, 0);
    if (kind == QLatin1String("rounded")) {
        const bool cover = id.section(u'/', 1, 1) == QLatin1String("cover");
        const int radius = id.section(u'/', 2, 2).toInt();
        // The inner id is everything after the third slash, so it may hold slashes of its own; it
        // is asked for with no size, so only this step scales.
        const QImage image =
            rounded(requestImage(id.section(u'/', 3), nullptr, QSize()), requestedSize, cover, radius);
        if (size) {
            *size = image.size();
        }
        return image;
    }
    // Percent-decoded for the thumb, appicon and fileicon kinds; the image kind reads its two raw
    // sections instead.
    const QString rest = QUrl::fromPercentEncoding(id.section(u'/', 1).toUtf8());
    // Icons are drawn square at the larger requested side, 64 pixels when no size was asked for.
    const int side = requestedSize.isValid() ? std::max(requestedSize.width(), requestedSize.height()) : 64;
    QImage image;
    if (kind == QLatin1String("thumb")) {
        image = m_thumbnails.image(rest).value_or(QImage());
    } else if (kind == QLatin1String("image")) {
        // An empty section becomes nullopt, so the cache is not given a name for that part.
        const QString thumbnail = id.section(u'/', 1, 1);
        const QString payload = id.section(u'/', 2, 2);
        image = m_thumbnails
                    .cardImage(thumbnail.isEmpty() ? std::nullopt : std::optional<QString>(thumbnail),
                               payload.isEmpty() ? std::nullopt : std::optional<QString>(payload))
                    .value_or(QImage());
    } else if (kind == QLatin1String("appicon")) {
        // Without an icon-name function the theme is asked with an empty name.
        const QString name = m_iconName ? m_iconName(rest) : QString();
        const QIcon icon = Icons::application(name);
        if (!icon.isNull()) {
            image = icon.pixmap(side, side).toImage();
        }
    } else if (kind == QLatin1String("fileicon")) {
        const QIcon icon = Icons::fileType(rest);
        if (!icon.isNull()) {
            image = icon.pixmap(side, side).toImage();
        }
    }
    if (size) {
        *size = image.size();
    }
    return image;
}
