#pragma once

#include <QQuickImageProvider>

#include <functional>

class ThumbnailCache;

// Pictures for the cards, by id:
//   thumb/<file>            a clip's thumbnail (or a link's preview) from the thumbnail cache
//   image/<thumb>/<payload> an image clip: its thumbnail, else its full picture decoded small
//   appicon/<identity>      an application's icon from the desktop's icon theme
//   fileicon/<path>         the icon theme's icon for a file's type
//   rounded/cover|fit/<radius>/<id>
//                           one of the above filling (cut to) or fitting the requested size, its corners
//                           rounded
// Anything that cannot be had comes back as a null image, so the view shows its fallback.
class DeckImageProvider : public QQuickImageProvider {
public:
    // `iconName` turns an application identity into its icon's name (from its desktop file).
    DeckImageProvider(ThumbnailCache& thumbnails, std::function<QString(const QString&)> iconName);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    ThumbnailCache& m_thumbnails;
    std::function<QString(const QString&)> m_iconName;
};
