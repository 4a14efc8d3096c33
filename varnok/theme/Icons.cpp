/*
 * Looks up icons in the desktop's icon theme: an application's by theme name or absolute path, and
 * a file's by its MIME type, falling back to the type's generic icon.
 */
#include "Icons.h"

#include <QFileInfo>
#include <QMimeDatabase>

QIcon Icons::application(const QString& nameOrPath)
{
    if (nameOrPath.isEmpty()) {
        return {};
    }
    if (nameOrPath.startsWith(u'/')) {
        return QFileInfo::exists(nameOrPath) ? QIcon(nameOrPath) : QIcon();
    }
    return QIcon::fromTheme(nameOrPath);
}

bool Icons::hasApplication(const QString& nameOrPath)
{
    // A path counts as soon as it starts with a slash, without the existence check that
    // application() makes.
    return !nameOrPath.isEmpty() && (nameOrPath.startsWith(u'/') || QIcon::hasThemeIcon(nameOrPath));
}

QIcon Icons::fileType(const QString& path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    QIcon icon = QIcon::fromTheme(type.iconName());
    if (icon.isNull()) {
        icon = QIcon::fromTheme(type.genericIconName());
    }
    return icon;
}
