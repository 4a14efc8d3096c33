/*
 * Maps system-symbol names to Material Icons code points through one fixed table, and turns them
 * into text or square images. glyph() scans the table for a name and returns its one-character
 * string. names() lists every table name in table order. render() draws glyph()'s text with the
 * font named by fontFamily, so callers can use a symbol either as text in their own font settings
 * or as a ready image.
 */
#include "Symbols.h"

#include <QFont>
#include <QPainter>

#include <utility>

namespace Symbols {
namespace {

// System-symbol name -> Material Icons code point (the font's own name in the comment).
constexpr std::pair<const char*, char16_t> table[] = {
    {"square.stack.3d.up.fill", 0xe53b},                // layers
    {"magnifyingglass", 0xe8b6},                        // search
    {"gearshape", 0xe8b8},                              // settings
    {"gearshape.fill", 0xe8b8},                         // settings
    {"pin", 0xf10d},                                    // push_pin
    {"pin.fill", 0xf10d},                               // push_pin
    {"checkmark", 0xe5ca},                              // check
    {"checkmark.circle.fill", 0xe86c},                  // check_circle
    {"xmark", 0xe5cd},                                  // close
    {"xmark.circle.fill", 0xe5c9},                      // cancel
    {"sparkles", 0xe65f},                               // auto_awesome
    {"shield", 0xe9e0},                                 // shield
    {"nosign", 0xe14b},                                 // block
    {"speaker.wave.2", 0xe050},                         // volume_up
    {"shield.fill", 0xe9e0},                            // shield
    {"safari.fill", 0xe87a},                            // explore
    {"plus", 0xe145},                                   // add
    {"plus.circle.fill", 0xe147},                       // add_circle
    {"photo", 0xe3f4},                                  // image
    {"photo.badge.exclamationmark", 0xe3ad},            // broken_image
    {"line.3.horizontal.decrease.circle.fill", 0xef4f}, // filter_alt: a filled funnel while a filter is on
    {"line.3.horizontal.decrease.circle", 0xe152},      // filter_list
    {"info.circle.fill", 0xe88e},                       // info
    {"eye.fill", 0xe8f4},                               // visibility
    {"eye.slash.fill", 0xe8f5},                         // visibility_off
    {"doc.fill", 0xe24d},                               // insert_drive_file
    {"doc.on.doc", 0xe14d},                             // content_copy
    {"doc.text", 0xe873},                               // description
    {"command", 0xeae7},                                // keyboard_command_key
    {"keyboard", 0xe312},                               // keyboard
    {"clock.arrow.circlepath", 0xe889},                 // history
    {"arrow.triangle.2.circlepath", 0xe627},            // sync
    {"arrow.down.circle.fill", 0xf000},                 // download_for_offline
    {"arrow.right.circle", 0xeaaa},                     // arrow_circle_right
    {"arrow.up.right.square", 0xe89e},                  // open_in_new
    {"app.fill", 0xe5c3},                               // apps
    {"exclamationmark.triangle.fill", 0xe002},          // warning
    {"chart.bar.xaxis", 0xe26b},                        // bar_chart
    {"trash", 0xe872},                                  // delete
    {"link", 0xe157},                                   // link
    {"paintpalette", 0xe40a},                           // palette
    {"chevron.down", 0xe5cf},                           // expand_more
    {"chevron.right", 0xe5cc},                          // chevron_right
    {"chevron.left", 0xe5cb},                           // chevron_left
    {"textformat", 0xe262},                             // text_fields
    {"curlybraces", 0xead3},                            // data_object
    {"folder", 0xe2c7},                                 // folder
    {"lock.fill", 0xe897},                              // lock
    {"hand.raised.fill", 0xe925},                       // pan_tool
    {"power", 0xe8ac},                                  // power_settings_new
    {"star.fill", 0xe838},                              // star
    {"calendar", 0xe878},                               // event
    {"square.and.arrow.up", 0xe6b8},                    // ios_share
};

} // namespace

// Linear scan where the first entry with an equal name wins. The comparison is exact and
// case-sensitive, so "Pin" finds nothing while "pin" does.
QString glyph(const QString& name)
{
    for (const auto& [symbol, codePoint] : table) {
        if (name == QLatin1String(symbol)) {
            // Every code point in the table fits in one UTF-16 unit, so the result is always one
            // QChar long.
            return QString(QChar(codePoint));
        }
    }
    // An empty string is the only "not found" answer; render() relies on it.
    return {};
}

// Several names share a code point (gearshape and gearshape.fill, for example), so the list holds
// more names than there are distinct glyphs.
QStringList names()
{
    QStringList all;
    for (const auto& entry : table) {
        all.append(QString::fromLatin1(entry.first));
    }
    return all;
}

QImage render(const QString& name, int pixelSize, const QColor& color)
{
    const QString text = glyph(name);
    // An unknown name and a zero or negative size both return a null image before any painting, so
    // the QImage below is never built with a side of zero or less.
    if (text.isEmpty() || pixelSize <= 0) {
        return {};
    }
    // Premultiplied ARGB filled with transparency: only the glyph's own pixels become visible, so
    // the image can lie over any background.
    QImage image(pixelSize, pixelSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(fontFamily);
    // The font's pixel size equals the square's side: at 24 the glyph is set at 24 px and centred
    // in a 24×24 image.
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(color);
    // Centred horizontally and vertically in the whole image rectangle; the pen colour gives the
    // glyph its colour because it is drawn as text.
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

} // namespace Symbols
