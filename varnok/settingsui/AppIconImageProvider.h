#pragma once

#include <QQuickImageProvider>

// "image://appicon/<name>": an application's icon from the desktop's icon theme, or from an absolute path.
class AppIconImageProvider : public QQuickImageProvider {
public:
    AppIconImageProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};
