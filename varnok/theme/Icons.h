#pragma once

#include <QIcon>
#include <QString>

// Icons from the desktop's icon theme, looked up one way for the drawer, the settings window and the
// application.
namespace Icons {
// An application's icon by its desktop file's Icon= value: an icon-theme name or an absolute path. Null when
// neither gives one.
QIcon application(const QString& nameOrPath);
bool hasApplication(const QString& nameOrPath);
// The icon of a file's type: the type's own, else its generic one. Null when the theme has neither.
QIcon fileType(const QString& path);
} // namespace Icons
