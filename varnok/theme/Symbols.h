#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>

// The interface's symbols: each system-symbol name the views use maps to one glyph of the Material Icons
// font, drawn like text in the symbol's colour.
namespace Symbols {
inline const QString fontFamily = QStringLiteral("Material Icons");

// The glyph for a symbol name; an empty text for a name without one.
QString glyph(const QString& name);
QStringList names();
// The glyph drawn at `pixelSize` in `color`, centred in a square; null when the name has no glyph.
QImage render(const QString& name, int pixelSize, const QColor& color);
} // namespace Symbols
