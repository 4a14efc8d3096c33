#pragma once

#include <QImage>

class QPainter;
class QRectF;

// varnok's logo, drawn from shapes: three cards stacked in the accent blue, the front one with two lines
// of text. The PNG files of the logo are rendered from this.
namespace LogoArt {
void paint(QPainter& painter, const QRectF& square);
QImage render(int size);
} // namespace LogoArt
