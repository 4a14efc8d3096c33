#include "DeckImageProvider.h"

#include "deck/DeckCacheManager.h"

#include <QIcon>
#include <QMimeDatabase>
#include <QUrl>

DeckImageProvider::DeckImageProvider(DeckCacheManager& deck, std::function<QString(const QString&)> iconName)
    : QQuickImageProvider(QQuickImageProvider::Image)
    , m_deck(deck)
    , m_iconName(std::move(iconName))
{
}

QImage DeckImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const QString kind = id.section(u'/', 0, 0);
    const QString rest = QUrl::fromPercentEncoding(id.section(u'/', 1).toUtf8());
    const int side = requestedSize.isValid() ? std::max(requestedSize.width(), requestedSize.height()) : 64;
    QImage image;
    if (kind == QLatin1String("thumb")) {
        image = m_deck.image(rest).value_or(QImage());
    } else if (kind == QLatin1String("image")) {
        const QString thumbnail = id.section(u'/', 1, 1);
        const QString payload = id.section(u'/', 2, 2);
        image = m_deck
                    .image(thumbnail.isEmpty() ? std::nullopt : std::optional<QString>(thumbnail),
                           payload.isEmpty() ? std::nullopt : std::optional<QString>(payload))
                    .value_or(QImage());
    } else if (kind == QLatin1String("appicon")) {
        const QString name = m_iconName ? m_iconName(rest) : QString();
        const QIcon icon = name.startsWith(u'/') ? QIcon(name) : QIcon::fromTheme(name);
        if (!name.isEmpty() && !icon.isNull()) {
            image = icon.pixmap(side, side).toImage();
        }
    } else if (kind == QLatin1String("fileicon")) {
        const QMimeType type = QMimeDatabase().mimeTypeForFile(rest);
        QIcon icon = QIcon::fromTheme(type.iconName());
        if (icon.isNull()) {
            icon = QIcon::fromTheme(type.genericIconName());
        }
        if (!icon.isNull()) {
            image = icon.pixmap(side, side).toImage();
        }
    }
    if (size) {
        *size = image.size();
    }
    return image;
}
