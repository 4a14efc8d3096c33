/*
 * Draws the logo into any square by mapping a 100-by-100 design space onto it, then painting three
 * rotated, gradient-filled rounded cards and two pale bars on the front card. render wraps paint
 * to give a transparent square image of a chosen pixel size. The painter's state is saved and
 * restored, so a caller's pen, brush and transform are left as they were.
 */
#include "LogoArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace LogoArt {

void paint(QPainter& painter, const QRectF& square)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(square.topLeft());
    // After this scale every coordinate below is in design units. A 48-pixel square makes one unit
    // 0.48 pixels, and a rectangle that is not square stretches the drawing.
    painter.scale(square.width() / 100.0, square.height() / 100.0);
    painter.setPen(Qt::NoPen);

    const auto card = [&](const QRectF& rect, qreal angle, const QColor& top, const QColor& bottom) {
        painter.save();
        // Rotating about the card's centre, with the rect then re-expressed around the origin,
        // turns each card in place instead of swinging it around the top-left corner.
        painter.translate(rect.center());
        painter.rotate(angle);
        QRectF local(-rect.width() / 2, -rect.height() / 2, rect.width(), rect.height());
        QLinearGradient fill(local.topLeft(), local.bottomLeft());
        fill.setColorAt(0, top);
        fill.setColorAt(1, bottom);
        // A soft shadow under each card, so the stack reads on light and dark panels alike.
        painter.setBrush(QColor(0, 0, 0, 40));
        painter.drawRoundedRect(local.translated(0, 2.5), 12, 12);
        painter.setBrush(fill);
        painter.drawRoundedRect(local, 12, 12);
        painter.restore();
    };
    // Painted back to front: each later card covers the ones before it, so the large unrotated
    // card ends up in front.
    card(QRectF(22, 8, 58, 44), -8, QColor(0x9F, 0xD0, 0xFF), QColor(0x7A, 0xBD, 0xFF));
    card(QRectF(18, 24, 64, 48), -3, QColor(0x5A, 0xAE, 0xFF), QColor(0x34, 0x99, 0xFF));
    card(QRectF(12, 42, 76, 52), 0, QColor(0x2B, 0x95, 0xFF), QColor(0x0A, 0x84, 0xFF));

    // Two lines of "text" on the front card.
    painter.setBrush(QColor(255, 255, 255, 235));
    painter.drawRoundedRect(QRectF(24, 58, 44, 7), 3.5, 3.5);
    painter.setBrush(QColor(255, 255, 255, 170));
    painter.drawRoundedRect(QRectF(24, 72, 30, 7), 3.5, 3.5);
    painter.restore();
}

QImage render(int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    paint(painter, QRectF(0, 0, size, size));
    painter.end();
    return image;
}

} // namespace LogoArt
